#pragma once

class QzProgressDisplay;

class QzProgressDisplayDelegate {
  public:
    virtual ~QzProgressDisplayDelegate() = default;
    // The display has gone (after its fade when animated).
    virtual void progressDisplayWasHidden(QzProgressDisplay& display) {}
};
