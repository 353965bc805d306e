#include "orvel/Class/View/AccountCenter/QxBindingPhoneViewController.h"
