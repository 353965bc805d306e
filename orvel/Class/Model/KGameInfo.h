#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "orvel/Class/Model/KGameInfoDetails.h"

// A game entry of a game list. A copy has its own texts and shares the details record with its source.
struct KGameInfo {
    std::int64_t gameId = 0;
    std::string name;
    std::string goURL;
    std::string type;
    std::string size;
    std::string iconURL;
    float star = 0;  // rating
    std::shared_ptr<KGameInfoDetails> details;

    std::shared_ptr<KGameInfo> copy() const { return std::make_shared<KGameInfo>(*this); }
};
