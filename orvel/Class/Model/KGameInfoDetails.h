#pragma once

#include <memory>
#include <string>
#include <vector>

// The details of a game entry. A copy shares the image address list with its source (the list is immutable).
struct KGameInfoDetails {
    std::shared_ptr<const std::vector<std::string>> imageURLs;  // nil until set
    std::string version;
    std::string platform;
    std::string introduction;

    std::shared_ptr<KGameInfoDetails> copy() const { return std::make_shared<KGameInfoDetails>(*this); }
};
