#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "sources/AsynDownload.h"
#include "sources/AsynDownloadMailbox.h"

namespace cocos2d::extension {

// State of one download object that its workers share: it stays alive while a worker runs, also after the
// object itself was destroyed.
struct AsynDownload::Shared {
    std::shared_ptr<AsynDownloadMailbox> mailbox = std::make_shared<AsynDownloadMailbox>();
    std::atomic<bool> running{false};
    // The object is gone: nobody listens any more, so the worker stops at its next callback.
    std::atomic<bool> abandoned{false};
};

// Everything one run works on, copied when it starts so that setters only affect the next run.
struct AsynDownloadJob {
    std::shared_ptr<AsynDownload::Shared> shared;
    std::string packageUrl;
    std::string storagePath;
    std::string fileName;
    bool unpack = false;
    uint32_t generation = 0;
    AsynDownload::TransferSettings settings;
    // Content length learned by this run's own header probe: 0 when the probe learned nothing, -1 when the
    // server answered without a length. An earlier run's size never judges this run's package.
    int32_t remoteSize = 0;

    bool cancelled() const {
        return asynDown_CancelGeneration.load() != generation || shared->abandoned.load();
    }
    void post(int32_t type) const;
    std::string localFile() const { return storagePath + fileName; }
};

// Worker body: header probe, body transfer, unpack; posts exactly one closing event, clearing the running
// state in the same step. Runs on its own detached thread.
void downLoadAndUncompressPackage(std::shared_ptr<AsynDownloadJob> job);

}  // namespace cocos2d::extension
