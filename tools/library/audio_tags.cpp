#include "library/audio_tags.h"

#include <taglib/fileref.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <stdexcept>

#include "files/edited_copy.h"

namespace library {
namespace {

constexpr char kLyricsKey[] = "LYRICS";

std::string utf8(const TagLib::String& text) { return text.to8Bit(true); }

char lower(char letter) { return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter; }

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

// The file at `path`, whose errors name it `shown_as`. TagLib takes a file by its name's
// extension and reads some that hold no audio at all (an MP3 without a single frame) as
// valid: a file counts as audio only where TagLib finds its sample rate.
TagLib::FileRef open_audio(const std::string& path, const std::string& shown_as) {
  TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Fast);
  const bool audio = !file.isNull() && file.tag() != nullptr && file.audioProperties() != nullptr &&
                     file.audioProperties()->sampleRate() > 0;
  if (!audio) throw std::runtime_error(shown_as + ": TagLib cannot read it as audio");
  return file;
}

// A lyric under the plain key, or under "LYRICS:" and a description (ID3v2 USLT frames
// that carry one).
bool holds_lyrics(const TagLib::PropertyMap& properties) {
  for (const auto& [key, values] : properties) {
    const bool lyrics_key = key == kLyricsKey || key.startsWith(TagLib::String(kLyricsKey) + ":");
    if (!lyrics_key) continue;
    for (const TagLib::String& value : values) {
      if (!value.stripWhiteSpace().isEmpty()) return true;
    }
  }
  return false;
}

// What the audio data looks like to TagLib; a tag writer that damaged the stream would most
// likely change one of these.
struct audio_shape {
  int milliseconds = 0;
  int sample_rate = 0;
  int channels = 0;
  bool operator==(const audio_shape& other) const {
    return milliseconds == other.milliseconds && sample_rate == other.sample_rate && channels == other.channels;
  }
};

audio_shape shape_of(const TagLib::FileRef& file) {
  const TagLib::AudioProperties* audio = file.audioProperties();
  if (audio == nullptr) return {};
  return {audio->lengthInMilliseconds(), audio->sampleRate(), audio->channels()};
}

// Saves the tags. An MP3 keeps the ID3v2 version it has (players differ in which they read)
// and gets no ID3v1 or APE tag that it did not have.
bool save_tags(TagLib::File& file) {
  if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*>(&file)) {
    const bool version_3 = mp3->hasID3v2Tag() && mp3->ID3v2Tag()->header()->majorVersion() == 3;
    const TagLib::ID3v2::Version version = version_3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
    return mp3->save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version, TagLib::File::DoNotDuplicate);
  }
  return file.save();
}

}  // namespace

bool is_audio_file_name(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == file_name.size()) return false;
  static const TagLib::StringList extensions = TagLib::FileRef::defaultFileExtensions();
  return extensions.contains(TagLib::String(lowered(file_name.substr(dot + 1)), TagLib::String::UTF8));
}

track_file_tags read_track_tags(const std::string& path) {
  const TagLib::FileRef file = open_audio(path, path);
  const TagLib::Tag& tag = *file.tag();
  return {{utf8(tag.artist()), utf8(tag.title()), utf8(tag.album())}, holds_lyrics(file.file()->properties())};
}

void embed_lyrics(const std::string& path, const std::string& lyric) {
  const TagLib::String written(lyric, TagLib::String::UTF8);
  files::replace_with_edited_copy(path, [&](const std::string& copy) {
    const auto fail = [&](const std::string& why) { throw std::runtime_error(path + ": " + why); };
    audio_shape before;
    {
      // Closed at the end of the scope, which flushes what TagLib still buffers.
      TagLib::FileRef file = open_audio(copy, path);
      before = shape_of(file);
      TagLib::PropertyMap properties = file.file()->properties();
      properties.replace(kLyricsKey, TagLib::StringList(written));
      file.file()->setProperties(properties);
      if (!save_tags(*file.file())) fail("TagLib could not write its tags");
    }
    const TagLib::FileRef reread = open_audio(copy, path);
    if (!(shape_of(reread) == before)) {
      fail("after writing the tags, TagLib reads the audio differently; left unchanged");
    }
    const TagLib::StringList lyrics = reread.file()->properties()[kLyricsKey];
    if (lyrics.isEmpty() || lyrics.front() != written) fail("the lyric did not read back as written; left unchanged");
  });
}

}  // namespace library
