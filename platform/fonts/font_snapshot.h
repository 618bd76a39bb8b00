// The font store's answers kept between processes: the installed faces,
// the faces that face names matched, the faces searched for characters a
// face lacks, and each face's design metrics, characters and family name,
// with the fingerprint of the fontconfig inputs they were worked out from.
// A process whose inputs still have that fingerprint answers from the
// snapshot instead of reading fontconfig's configuration.
//
// The file is read with every part checked (its kind, format version,
// length, checksum and each record's bounds); a file that fails any check
// is not used, and the store writes a new one.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/fonts/character_set.h"
#include "platform/fonts/face_records.h"
#include "platform/fonts/font_fingerprint.h"

namespace platform {

struct FontSnapshot {
  // A face opened before: whether FreeType could read it and its design;
  // once described, its characters (none when fontconfig knew none) and
  // family name.
  struct Face {
    bool readable = false;
    FaceDesign design;
    bool described = false;
    bool hasCharacters = false;
    CharacterSet characters;
    std::u16string familyName;

    bool operator==(const Face&) const = default;
  };
  // The face a face name, boldness and slant matched (none when fontconfig
  // matched no file).
  struct Match {
    bool found = false;
    std::string file;
    int index = 0;

    bool operator==(const Match&) const = default;
  };
  // A face of the fallback search, in search order, with its characters.
  struct FallbackFace {
    std::string file;
    int index = 0;
    CharacterSet characters;

    bool operator==(const FallbackFace&) const = default;
  };
  using FaceKey = std::pair<std::string, int>;
  using MatchKey = std::tuple<std::u16string, bool, bool>;

  FontFingerprint fingerprint;
  bool hasListed = false;
  std::vector<ListedFace> listed;
  std::map<MatchKey, Match> matches;
  bool hasFallbacks = false;
  std::vector<FallbackFace> fallbacks;
  std::map<FaceKey, Face> faces;

  // The file's bytes, and a snapshot from them: none when any check fails.
  std::string Serialize() const;
  static std::optional<FontSnapshot> Parse(std::string_view bytes);
  // Reads a file (none when it is missing or fails a check) and writes one
  // atomically (false when it could not be written).
  static std::optional<FontSnapshot> Read(const std::string& path);
  bool Write(const std::string& path) const;
  // Where this user keeps the snapshot for a process's versions,
  // environment and alias file (FontFingerprint::Process), in the per-user
  // cache folder: processes started with other locales or configuration
  // files keep snapshots of their own instead of replacing each other's.
  static std::string PathFor(const FontFingerprint& process);

  bool operator==(const FontSnapshot&) const = default;
};

}  // namespace platform
