#pragma once

#include <string>

// A font face and size. Every face draws with the project's one font (see UIStringDrawing), so sizes and
// boldness are what tell fonts apart; the name is kept for dumps and for callers that read it back.
class UIFont {
  public:
    static UIFont systemFontOfSize(double size) { return UIFont("System", size, false); }
    static UIFont boldSystemFontOfSize(double size) { return UIFont("System-Bold", size, true); }
    // A face the system has by that name, or the system face of that size for a name it does not know.
    static UIFont fontWithName(const std::string& name, double size);
    // The face of the system's labels when nothing is set.
    static UIFont defaultFont() { return systemFontOfSize(17); }

    const std::string& fontName() const { return name_; }
    double pointSize() const { return size_; }
    bool isBold() const { return bold_; }
    UIFont fontWithSize(double size) const { return UIFont(name_, size, bold_); }
    // Measured on the project's font.
    double lineHeight() const;
    double ascender() const;

    bool operator==(const UIFont&) const = default;

  private:
    UIFont(std::string name, double size, bool bold) : name_(std::move(name)), size_(size), bold_(bold) {}
    std::string name_;
    double size_;
    bool bold_;
};
