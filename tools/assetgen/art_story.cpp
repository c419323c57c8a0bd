#include "art.h"
#include "audio.h"
namespace ag {
void WriteStoryPictures(const std::string&) {}
bool WriteMovie(const std::string&) { return true; }
bool WriteMusic(const std::string&) { return true; }
bool WriteSounds(const std::string&) { return true; }
}
