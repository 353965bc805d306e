/*
 * Sets the screen's title once the base class has loaded it.
 */
#include "orvel/Class/View/AccountCenter/QxForumViewController.h"

void QxForumViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle("游戏论坛");
}
