// SoundSession: the one sound of the user's session. A screen-saver daemon
// starts one copy of the saver per monitor; only the copy that holds the
// session's sound plays music and the sound of videos, so that one tune
// plays, not one per monitor out of step.
#pragma once

namespace glimmer {

class SoundSession {
 public:
  virtual ~SoundSession() = default;
  // True while this copy holds the sound; takes it when no copy does (the
  // holder has ended). Cheap: asked again at every item.
  virtual bool Hold() = 0;
};

}  // namespace glimmer
