/*
 * Turns a format, a length and a colour into a GStreamer pipeline description and runs it with
 * gst-launch-1.0 as a child process. Tone and Picture produce the source half of a pipeline,
 * EncodeMedia appends encoder, muxer and file sink, Split cuts the text into arguments, and Run
 * starts the tool and waits for it.
 */
#include "media/EncodedMedia.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace glimmer::test {
namespace {

// Runs argv, waits; true when it exited with status 0.
bool Run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // The pointers borrow the strings in argv, which outlive the spawn; the cast only meets the
  // char* signature.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns an error number directly, and on failure there is no child to wait for.
  if (rc != 0) return false;
  int status = 0;
  // A signal can interrupt the wait. Giving up then would leave status at 0, which reads as a
  // successful exit.
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A tone of seconds at rate, in buffers of a hundredth of a second.
std::string Tone(double seconds, int rate) {
  // Buffers times samples gives the length: 2.5 seconds at 44100 is 250 buffers of 441 samples,
  // 110250 in all. The rate must divide by 100 for this to be exact.
  return "audiotestsrc num-buffers=" + std::to_string(std::lround(seconds * 100)) +
         " samplesperbuffer=" + std::to_string(rate / 100) + " ! audio/x-raw,rate=" + std::to_string(rate) +
         ",channels=2 ! audioconvert ! audioresample ! ";
}

// Forces the alpha byte to FF and drops any above the colour, so 0x20C040 becomes 0xFF20C040. Two
// seconds make 50 frames. The text ends in a link, ready for an encoder name.
std::string Picture(double seconds, uint32_t colour) {
  char argb[16];
  std::snprintf(argb, sizeof argb, "0xFF%06X", colour & 0xFFFFFFu);
  return "videotestsrc num-buffers=" + std::to_string(std::lround(seconds * 25)) +
         " pattern=solid-color foreground-color=" + argb +
         " ! video/x-raw,width=320,height=180,framerate=25/1 ! videoconvert ! ";
}

}  // namespace

std::string ExtensionOf(MediaFormat format) {
  switch (format) {
    case MediaFormat::H264AacMp4: return ".mp4";
    case MediaFormat::Vp9OpusWebm: return ".webm";
    case MediaFormat::VorbisOgg: return ".ogg";
    case MediaFormat::OpusOgg: return ".opus";
    case MediaFormat::Flac: return ".flac";
    case MediaFormat::Mp3: return ".mp3";
  }
  return "";
}

bool IsVideoFormat(MediaFormat format) {
  return format == MediaFormat::H264AacMp4 || format == MediaFormat::Vp9OpusWebm;
}

// Checks the tool alone; EncodeMedia can still throw if an encoder element it names is not
// installed.
bool CanEncodeMedia() { return Run({"gst-launch-1.0", "--version"}); }

void EncodeMedia(const std::string& path, MediaFormat format, double seconds, uint32_t colour) {
  const std::string sink = "filesink location=" + path;
  std::string pipeline;
  switch (format) {
    case MediaFormat::H264AacMp4:
      // Two branches meet in one muxer: the picture branch names it mux and carries on to the
      // file, and the tone branch ends in "mux." to link to it. Each queue gives its branch a
      // thread of its own, so the muxer can wait for one while the other still delivers.
      pipeline = Picture(seconds, colour) + "x264enc ! h264parse ! queue ! mp4mux name=mux ! " + sink + " " +
                 Tone(seconds, 44100) + "avenc_aac ! aacparse ! queue ! mux.";
      break;
    case MediaFormat::Vp9OpusWebm:
      pipeline = Picture(seconds, colour) + "vp9enc deadline=1 cpu-used=8 ! queue ! webmmux name=mux ! " + sink +
                 " " + Tone(seconds, 48000) + "opusenc ! queue ! mux.";
      break;
    case MediaFormat::VorbisOgg: pipeline = Tone(seconds, 44100) + "vorbisenc ! oggmux ! " + sink; break;
    case MediaFormat::OpusOgg: pipeline = Tone(seconds, 48000) + "opusenc ! oggmux ! " + sink; break;
    case MediaFormat::Flac: pipeline = Tone(seconds, 44100) + "flacenc ! " + sink; break;
    case MediaFormat::Mp3: pipeline = Tone(seconds, 44100) + "lamemp3enc ! xingmux ! id3mux ! " + sink; break;
  }
  std::vector<std::string> argv = {"gst-launch-1.0", "-q"};
  for (std::string& word : Split(pipeline)) argv.push_back(std::move(word));
  if (!Run(argv)) throw std::runtime_error("gst-launch-1.0 could not encode " + path);
}

}  // namespace glimmer::test
