/*
 * Holds a colour as four doubles, kept exactly as given: nothing is clamped on construction, only
 * when hexText formats them. There are no component setters, so a variation is made as a new
 * value.
 */
#pragma once

#include <string>

// A colour with alpha, components 0 to 1. A value type: views keep their own copy.
class UIColor {
  public:
    UIColor() = default;  // clear
    UIColor(double red, double green, double blue, double alpha) : r_(red), g_(green), b_(blue), a_(alpha) {}

    static UIColor colorWithRed(double red, double green, double blue, double alpha) {
        return UIColor(red, green, blue, alpha);
    }
    static UIColor colorWithWhite(double white, double alpha) { return UIColor(white, white, white, alpha); }
    static UIColor clearColor() { return UIColor(0, 0, 0, 0); }
    static UIColor blackColor() { return UIColor(0, 0, 0, 1); }
    static UIColor whiteColor() { return UIColor(1, 1, 1, 1); }
    static UIColor grayColor() { return UIColor(0.5, 0.5, 0.5, 1); }
    static UIColor lightGrayColor() { return UIColor(2.0 / 3, 2.0 / 3, 2.0 / 3, 1); }
    static UIColor darkGrayColor() { return UIColor(1.0 / 3, 1.0 / 3, 1.0 / 3, 1); }
    static UIColor redColor() { return UIColor(1, 0, 0, 1); }
    static UIColor greenColor() { return UIColor(0, 1, 0, 1); }
    static UIColor blueColor() { return UIColor(0, 0, 1, 1); }
    static UIColor orangeColor() { return UIColor(1, 0.5, 0, 1); }
    static UIColor yellowColor() { return UIColor(1, 1, 0, 1); }

    // Replaces the alpha and does not multiply it: 0.5 on a colour of alpha 0.5 stays 0.5.
    UIColor colorWithAlphaComponent(double alpha) const { return UIColor(r_, g_, b_, alpha); }

    double red() const { return r_; }
    double green() const { return g_; }
    double blue() const { return b_; }
    double alpha() const { return a_; }
    // An alpha below 0 can be stored, and counts as clear too.
    bool isClear() const { return a_ <= 0; }
    // "#RRGGBB" or "#RRGGBBAA" when not opaque; what dumps show.
    std::string hexText() const;

    // Compares the doubles exactly, so colours with the same hexText can differ, as can two clear
    // colours with different red, green or blue.
    bool operator==(const UIColor&) const = default;

  private:
    double r_ = 0, g_ = 0, b_ = 0, a_ = 0;
};
