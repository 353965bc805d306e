#pragma once

#include <string>

#include "channel/Singleton.h"

// What the scripts hand the channel layer: their handler ids and the player's and server's identity.
// Created at its first use and kept for the process's life. Main thread only.
class OstraBConfig : public Singleton<OstraBConfig> {
  public:
    void initInstance() override {}

    virtual std::string getGameId() const { return gameId; }
    virtual std::string getGameKey() const { return gameKey; }
    virtual int getInitCallback() const { return initCallback; }
    virtual void setInitCallback(int handler) { initCallback = handler; }
    virtual int getLoginCallback() const { return loginCallback; }
    virtual void setLoginCallback(int handler) { loginCallback = handler; }
    virtual int getPlayer_id() const { return player_id; }
    virtual void setPlayer_id(int id) { player_id = id; }
    virtual int getServer_id() const { return server_id; }
    virtual void setServer_id(int id) { server_id = id; }
    virtual std::string getServer_name() const { return server_name; }
    virtual void setServer_name(std::string name) { server_name = std::move(name); }

  private:
    friend class Singleton<OstraBConfig>;
    OstraBConfig() = default;

    std::string gameId;   // never set
    std::string gameKey;  // never set
    int initCallback = 0;
    int loginCallback = 0;
    int player_id = 0;
    int server_id = 0;
    std::string server_name;
};
