// Graphics a language keeps with the job instead of sending them when they
// are made (TPCL places each graphic's data inline where it is used): one
// encoded entry per graphic name, replaced when the name is made again.
#pragma once

#include <map>
#include <string>

struct PrnStoredGraphic {
  std::string data;  // the encoded bytes; empty when the encoding failed
  int width = 0;     // dots, as the placement command takes it
  int height = 0;    // rows
};

class PrnGraphicStore {
 public:
  // Keeps a graphic under a name, replacing an earlier one of that name.
  void Store(const std::string& name, PrnStoredGraphic graphic);
  // The graphic of a name; null when none was stored.
  const PrnStoredGraphic* Find(const std::string& name) const;
  // Forgets every graphic (the end of a job).
  void Clear() { graphics_.clear(); }

 private:
  std::map<std::string, PrnStoredGraphic> graphics_;
};
