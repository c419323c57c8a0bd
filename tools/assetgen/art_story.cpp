#include "art.h"
namespace ag {
void WriteStoryPictures(const std::string&) {}
}
