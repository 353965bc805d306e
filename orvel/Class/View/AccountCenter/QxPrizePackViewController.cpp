#include "orvel/Class/View/AccountCenter/QxPrizePackViewController.h"
