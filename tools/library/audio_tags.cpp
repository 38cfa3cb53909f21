#include "library/audio_tags.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggfile.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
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

// TagLib on a descriptor of ours: its stream closes what it holds, so it gets a duplicate.
class audio_file {
 public:
  audio_file(int fd, bool read_only) {
    ::lseek(fd, 0, SEEK_SET);
    const int own = ::dup(fd);
    if (own < 0) throw std::runtime_error(std::string("cannot read it: ") + std::strerror(errno));
    stream_ = std::make_unique<TagLib::FileStream>(own, read_only);
    if (!stream_->isOpen()) {
      ::close(own);
      throw std::runtime_error("TagLib cannot read it as audio");
    }
    file_ = std::make_unique<TagLib::FileRef>(stream_.get(), true, TagLib::AudioProperties::Fast);
    // TagLib reads some files that hold no audio at all (an MP3 without a single frame) as
    // valid: a file counts as audio only where TagLib finds its sample rate.
    const bool audio = !file_->isNull() && file_->tag() != nullptr && file_->audioProperties() != nullptr &&
                       file_->audioProperties()->sampleRate() > 0;
    if (!audio) throw std::runtime_error("TagLib cannot read it as audio");
  }
  audio_file(const audio_file&) = delete;
  audio_file& operator=(const audio_file&) = delete;

  TagLib::File& file() const { return *file_->file(); }
  const TagLib::AudioProperties& audio() const { return *file_->audioProperties(); }

 private:
  std::unique_ptr<TagLib::FileStream> stream_;
  std::unique_ptr<TagLib::FileRef> file_;  // after the stream, so that it ends first
};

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

// The first value under `key`: several ARTIST values name several artists, and the site
// knows each by its own name, not by all of them joined.
std::string first_value(const TagLib::PropertyMap& properties, const char* key) {
  const auto found = properties.find(key);
  return found == properties.end() || found->second.isEmpty() ? std::string() : utf8(found->second.front());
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

audio_shape shape_of(const audio_file& file) {
  const TagLib::AudioProperties& audio = file.audio();
  return {audio.lengthInMilliseconds(), audio.sampleRate(), audio.channels()};
}

// The ID3v2 version to keep: a file's own, v2.4 for a tag that is new. TagLib writes v2.3
// and v2.4 only.
TagLib::ID3v2::Version id3v2_version(bool has_tag, const TagLib::ID3v2::Tag& tag) {
  if (!has_tag) return TagLib::ID3v2::v4;
  const unsigned int major = tag.header()->majorVersion();
  if (major == 3) return TagLib::ID3v2::v3;
  if (major == 4) return TagLib::ID3v2::v4;
  throw std::runtime_error("its ID3v2." + std::to_string(major) +
                           " tag is one that TagLib cannot write; left unchanged");
}

// Every USLT frame out, one in: an empty description and no language of its own, where
// readers look first. The other frames stay as TagLib read them.
void set_uslt(TagLib::ID3v2::Tag& tag, const TagLib::String& lyric, TagLib::ID3v2::Version version) {
  tag.removeFrames("USLT");
  auto frame = std::make_unique<TagLib::ID3v2::UnsynchronizedLyricsFrame>(
      version == TagLib::ID3v2::v3 ? TagLib::String::UTF16 : TagLib::String::UTF8);
  frame->setLanguage("XXX");
  frame->setDescription(TagLib::String());
  frame->setText(lyric);
  tag.addFrame(frame.release());
}

void set_xiph_lyric(TagLib::Ogg::XiphComment& comment, const TagLib::String& lyric) {
  comment.removeFields(kLyricsKey);
  comment.addField(kLyricsKey, lyric, true);
}

void set_ape_lyric(TagLib::APE::Tag& tag, const TagLib::String& lyric) { tag.addValue(kLyricsKey, lyric, true); }

// Puts the lyric in the format's own lyric tag and saves; false when TagLib could not save.
bool write_lyric(TagLib::File& file, const TagLib::String& lyric) {
  using namespace TagLib;
  if (auto* mp3 = dynamic_cast<MPEG::File*>(&file)) {
    const bool had_tag = mp3->hasID3v2Tag();
    const ID3v2::Version version = id3v2_version(had_tag, *mp3->ID3v2Tag(true));
    set_uslt(*mp3->ID3v2Tag(true), lyric, version);
    return mp3->save(MPEG::File::ID3v2, File::StripNone, version, File::DoNotDuplicate);
  }
  if (auto* wav = dynamic_cast<RIFF::WAV::File*>(&file)) {
    const ID3v2::Version version = id3v2_version(wav->hasID3v2Tag(), *wav->ID3v2Tag());
    set_uslt(*wav->ID3v2Tag(), lyric, version);
    return wav->save(RIFF::WAV::File::ID3v2, File::StripNone, version);
  }
  if (auto* aiff = dynamic_cast<RIFF::AIFF::File*>(&file)) {
    const ID3v2::Version version = id3v2_version(aiff->hasID3v2Tag(), *aiff->tag());
    set_uslt(*aiff->tag(), lyric, version);
    return aiff->save(version);
  }
  if (auto* flac = dynamic_cast<FLAC::File*>(&file)) {
    set_xiph_lyric(*flac->xiphComment(true), lyric);
    return flac->save();
  }
  if (auto* ogg = dynamic_cast<Ogg::File*>(&file)) {
    auto* comment = dynamic_cast<Ogg::XiphComment*>(ogg->tag());
    if (comment == nullptr) throw std::runtime_error("TagLib finds no Vorbis comment in it; left unchanged");
    set_xiph_lyric(*comment, lyric);
    return ogg->save();
  }
  if (auto* mp4 = dynamic_cast<MP4::File*>(&file)) {
    mp4->tag()->setItem("\251lyr", MP4::Item(StringList(lyric)));
    return mp4->save();
  }
  if (auto* ape = dynamic_cast<APE::File*>(&file)) {
    set_ape_lyric(*ape->APETag(true), lyric);
    return ape->save();
  }
  if (auto* wavpack = dynamic_cast<WavPack::File*>(&file)) {
    set_ape_lyric(*wavpack->APETag(true), lyric);
    return wavpack->save();
  }
  if (auto* mpc = dynamic_cast<MPC::File*>(&file)) {
    set_ape_lyric(*mpc->APETag(true), lyric);
    return mpc->save();
  }
  throw std::runtime_error("no lyric tag is written into this kind of file; left unchanged");
}

}  // namespace

bool is_audio_file_name(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == file_name.size()) return false;
  static const TagLib::StringList extensions = TagLib::FileRef::defaultFileExtensions();
  return extensions.contains(TagLib::String(lowered(file_name.substr(dot + 1)), TagLib::String::UTF8));
}

track_file_tags read_track_tags(int fd) {
  const audio_file file(fd, true);
  const TagLib::PropertyMap properties = file.file().properties();
  return {{first_value(properties, "ARTIST"), first_value(properties, "TITLE"), first_value(properties, "ALBUM")},
          holds_lyrics(properties)};
}

void embed_lyrics(int folder, const std::string& name, const std::string& lyric) {
  const TagLib::String written(lyric, TagLib::String::UTF8);
  files::replace_with_edited_copy(folder, name, [&](int copy) {
    audio_shape before;
    {
      // Ended at the end of the scope, which flushes what TagLib still buffers.
      const audio_file file(copy, false);
      before = shape_of(file);
      if (!write_lyric(file.file(), written)) throw std::runtime_error("TagLib could not write its tags");
    }
    const audio_file reread(copy, true);
    if (!(shape_of(reread) == before)) {
      throw std::runtime_error("after writing the tags, TagLib reads the audio differently; left unchanged");
    }
    const TagLib::StringList lyrics = reread.file().properties()[kLyricsKey];
    if (lyrics.size() != 1 || lyrics.front() != written) {
      throw std::runtime_error("the lyric did not read back as written; left unchanged");
    }
  });
}

}  // namespace library
