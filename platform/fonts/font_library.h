// The process-wide font store behind fonts and the face catalogue: one
// fontconfig configuration (the system fonts plus our alias file that maps
// the Windows face names templates use onto installed fonts), one FreeType
// library, and every face opened so far with its design metrics.
//
// Reading fontconfig's configuration is most of what a process pays for
// its first template, so the store keeps its answers in a per-user
// snapshot (FontSnapshot). While fontconfig's inputs are as they were when
// the snapshot was made, the store answers from it and reads the
// configuration only for a question the snapshot cannot answer (a new face
// name, a face not described yet); that answer is added to the snapshot.
#pragma once

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/fonts/character_set.h"
#include "platform/fonts/face_name_table.h"
#include "platform/fonts/face_records.h"
#include "platform/fonts/font_snapshot.h"

namespace platform {

// One opened face (a file and its index) with what text layout needs. The
// design metrics are known when the face is opened (read from its file, or
// from the snapshot); its characters and family names (fontconfig's
// description), its FreeType face and its cairo faces are made the first
// time something asks for them: listing the installed families needs the
// metrics of one face of each, and most of them never draw a character.
struct FaceInfo : FaceDesign {
  std::string file;
  int index = 0;

  FaceInfo() = default;
  ~FaceInfo();
  FaceInfo(const FaceInfo&) = delete;
  FaceInfo& operator=(const FaceInfo&) = delete;

  // The characters of the face as fontconfig knows them; null when it
  // knows none.
  const CharacterSet* Characters() const;
  // The family name as a Simplified Chinese system names it.
  const std::u16string& FamilyName() const;
  // Glyph index of a character, 0 when the face has none.
  unsigned GlyphIndex(char32_t ch) const;
  // cairo face drawing this face, emboldened or slanted by synthesis when
  // the face itself is not bold or italic; owned by the face.
  cairo_font_face_t* CairoFace(bool syntheticBold, bool syntheticItalic) const;
  // The FreeType face (FT_Face); null when FreeType cannot read the file.
  void* FtFace() const;

 private:
  friend class FontLibrary;

  // Each part below is written once, under the library's lock, before its
  // flag is set (release); a reader that sees the flag set (acquire) reads
  // the part without the lock.
  mutable std::atomic<bool> described_{false};
  mutable bool hasCharacters_ = false;
  mutable CharacterSet characters_;
  mutable std::u16string familyName_;
  mutable std::atomic<bool> ftOpened_{false};
  mutable void* ftFace_ = nullptr;
  // cairo faces by synthesis flags (bit 0 bold, bit 1 oblique).
  mutable std::once_flag cairoMade_;
  mutable cairo_font_face_t* cairoFaces_[4] = {nullptr, nullptr, nullptr, nullptr};
};

class FontLibrary {
 public:
  using ListedFace = platform::ListedFace;

  // Holds back the snapshot's writing while it lives. Opening or printing
  // a template asks for every face it names, and each new answer would
  // otherwise rewrite the whole snapshot (with fsync): the answers are
  // written once, when the last batch of the process ends. Batches nest
  // and may live on several threads at once. A batch does not make the
  // store: a template without text never reads the fonts.
  class SnapshotBatch {
   public:
    SnapshotBatch();
    ~SnapshotBatch();
    SnapshotBatch(const SnapshotBatch&) = delete;
    SnapshotBatch& operator=(const SnapshotBatch&) = delete;
  };

  // What templates can add to the snapshot, which every later process of
  // the user reads: the face a name matched is kept for names of at most
  // kMaxKeptFaceNameLength UTF-16 units (a Windows face name has at most
  // 31) and for at most kMaxKeptFaceNames names, weights and slants in
  // all. Other names are matched again by each process that asks.
  static constexpr std::size_t kMaxKeptFaceNameLength = 64;
  static constexpr std::size_t kMaxKeptFaceNames = 1024;

  // The one instance; built on first use, answering from the snapshot at
  // FontSnapshot::PathFor this process while it holds.
  static FontLibrary& Instance();

  // The face fontconfig chooses for a face name (Windows names resolve
  // through our alias file), weight and slant. Never null while any font is
  // installed. A name fontconfig cannot tell from a name it never heard of
  // (FaceNameTable) gets the face such a name matches, asked once.
  const FaceInfo* Match(const std::u16string& faceName, int weight, bool italic);
  // A face that has the character, for text whose face lacks it (CJK text
  // in a Latin face); null when no installed face has it.
  const FaceInfo* Fallback(char32_t ch);
  // The face of a file and index, opened on first use; null when FreeType
  // cannot read it.
  const FaceInfo* Open(const std::string& file, int index);
  // Every installed scalable face, re-read when fonts were added or removed.
  std::vector<ListedFace> ListFaces();
  // The alias file in use, empty when none was found.
  const std::string& AliasFile() const { return aliasFile_; }
  // Writes the snapshot when answers were added to it since it was read or
  // last written (the design metrics of faces opened by Open and the
  // listed faces are written with the next answer, or here).
  void SaveSnapshot();
  // Whether this process has read fontconfig's configuration: false while
  // every answer came from the snapshot.
  bool ConfigLoaded();
  // How many times this process has written the snapshot.
  std::uint64_t SnapshotWrites();
  // Where this process writes the snapshot (chosen when the library was
  // built, in the cache folder of that moment).
  std::string SnapshotPath();
  // How many face names this process has asked fontconfig to match.
  std::uint64_t ConfigMatches();

  // The family name a Simplified Chinese system shows for a pattern: the
  // zh-cn name where the font has one, else the English one, else the first;
  // of several names in one language the last (the legacy family name).
  static std::u16string LocalisedFamily(FcPattern* pattern);

  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

 private:
  friend struct FaceInfo;
  FontLibrary();
  // Reads fontconfig's configuration (again), keeping the snapshot's
  // answers only while its inputs are the ones just read.
  void LoadConfig();
  // Reads the configuration unless it is read.
  void EnsureConfig();
  const FaceInfo* OpenLocked(const std::string& file, int index);
  // Fills a face's description (FaceInfo::Characters, FamilyName) and
  // writes the snapshot when that added to it; DescribeLocked leaves the
  // writing to its caller.
  void Describe(const FaceInfo& face);
  void DescribeLocked(const FaceInfo& face);
  // Opens a face's FreeType face.
  void OpenFtFace(const FaceInfo& face);
  // fontconfig's cached description of a face (file name, index, characters
  // and family names); null when its cache does not list the face. The
  // caller destroys it.
  FcPattern* CachedDescription(const std::string& file, int index);
  // The faces the fallback search goes through, from the snapshot or
  // fontconfig.
  const std::vector<FontSnapshot::FallbackFace>& FallbackFaces();
  // fontconfig's answer for a family (null: none) followed by the names
  // every face name is followed by, a weight and a slant.
  FontSnapshot::Match MatchInConfig(const char* family, bool bold, bool italic);
  // The names the configuration read knows, made on first use.
  const FaceNameTable& NameTable();
  // Writes the snapshot when it changed and its inputs still hold, unless
  // a batch holds the writing back.
  void SaveSnapshotLocked();
  // Drops the face-name answers beyond what the snapshot keeps (from a
  // snapshot written before the bounds held): the names too long, and every
  // name when there are too many.
  void BoundKeptMatches();

  // Recursive: a face read under the lock (a fallback search) describes
  // itself on first use, which takes the lock again.
  std::recursive_mutex mutex_;
  FcConfig* config_ = nullptr;
  void* ftLibrary_ = nullptr;  // FT_Library
  int freetypeVersion_ = 0;
  std::string aliasFile_;
  std::map<std::pair<std::string, int>, std::unique_ptr<FaceInfo>> faces_;
  std::map<std::tuple<std::u16string, bool, bool>, const FaceInfo*> matches_;
  std::map<char32_t, const FaceInfo*> fallbacks_;
  // Of the configuration read: the names its files hold (none when
  // fontconfig may have read other files than the ones read for them),
  // the names it knows, made from them on first use, and what a name it
  // does not know matches, by bold and italic.
  std::optional<FaceNameTable::Names> configNames_;
  std::optional<FaceNameTable> nameTable_;
  std::optional<FontSnapshot::Match> unknownNameAnswers_[2][2];
  std::uint64_t configMatches_ = 0;
  // The answers so far with the fingerprint of their inputs, and where
  // they are kept between processes.
  FontSnapshot snapshot_;
  std::string snapshotPath_;
  bool snapshotChanged_ = false;
  // Batches alive in the process; whether the one store is made.
  static std::atomic<int> batches_;
  static std::atomic<bool> made_;
  std::uint64_t snapshotWrites_ = 0;
  // Counts the snapshots replaced by new inputs.
  std::uint64_t snapshotGeneration_ = 0;
};

}  // namespace platform
