#pragma once

#include "sources/AsynDownload.h"
#include "sources/MessageQueue.h"

namespace cocos2d::extension {

// Between a download worker and its pump; the closing event of a run goes through postClosing.
using AsynDownloadMailbox = qz::MessageQueue<_AsynDownloadMessage>;

}  // namespace cocos2d::extension
