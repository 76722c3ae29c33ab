// The FM instrument bank a score is played with: the one --bank names,
// else the GENMIDI lump of the score's own archive, else that of an
// installed Freedoom IWAD. Each is read once.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "opl/genmidi_bank.h"

namespace scorevue {

struct BankChoice {
  std::shared_ptr<const opl::GenmidiBank> bank;  // none: `error` says why
  std::string error;
};

// A bank named on the command line: a GENMIDI lump's bytes, an OP2 file, a
// WAD or PK3 archive holding a GENMIDI lump, or ARCHIVE:GENMIDI.
BankChoice readNamedBank(const std::string& argument);

class BankFinder {
 public:
  // The bank for a subject of this name (ARCHIVE:MEMBER, or a file).
  BankChoice forSubject(const std::string& subjectName);

 private:
  std::map<std::string, BankChoice> archives_;  // by archive name
  std::optional<BankChoice> installed_;
};

// The message when no bank is found.
inline constexpr const char* kNoBank = "no instrument bank: name one with --bank";

}  // namespace scorevue
