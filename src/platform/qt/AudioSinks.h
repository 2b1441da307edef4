// The audio outputs that GStreamer's automatic audio sink (the one Qt
// Multimedia plays into) chooses from. That sink tries the outputs in turn
// each time a pipeline starts, and the error of one that cannot open (no
// sound server, no device) now and then reaches the pipeline and fails the
// media. Here the outputs that cannot open are taken out of its choice once,
// before the first pipeline starts; with none left it plays into a sink that
// keeps time and makes no sound.
#pragma once

namespace glimmer {

// Probes the outputs by rank until one opens; those that fail before it are
// never chosen again in this process. Runs once; returns whether an output
// opens.
bool PrepareAudioSinks();

}  // namespace glimmer
