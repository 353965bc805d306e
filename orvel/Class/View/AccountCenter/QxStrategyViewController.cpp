/*
 * Runs the base class's view loading, then sets the title.
 */
#include "orvel/Class/View/AccountCenter/QxStrategyViewController.h"

void QxStrategyViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle("游戏攻略");
}
