#include "orvel/Class/View/AccountCenter/QxChangePasswordViewController.h"
