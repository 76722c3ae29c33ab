// The FM instrument bank a score is played with: the one --bank names,
// else the nearest GENMIDI lump (that of the score's own archive, else
// that of the archive holding that one, and so on out), else that of an
// installed Freedoom IWAD. Each is read once.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "opl/genmidi_bank.h"
#include "subjects/subject.h"

namespace scorevue {

struct BankChoice {
  std::shared_ptr<const opl::GenmidiBank> bank;  // none: `error` says why
  std::string error;
  std::string source;  // where the bank was read: ARCHIVE:GENMIDI
};

// A bank named on the command line: a GENMIDI lump's bytes, an OP2 file, a
// WAD or PK3 archive holding a GENMIDI lump, or ARCHIVE:GENMIDI.
BankChoice readNamedBank(const std::string& argument);
// The bank a subject's bytes hold (a GENMIDI lump, an OP2 file).
BankChoice readBankSubject(const Subject& subject);

class BankFinder {
 public:
  struct Found {
    BankChoice choice;
    std::string archive;  // the archive the subject is a member of; empty for a file
  };
  // The bank for a subject of this name (ARCHIVE:MEMBER, or a file).
  Found forSubject(const std::string& subjectName);

 private:
  struct Container {
    bool archive = false;  // the name opens as an archive
    BankChoice own;        // its GENMIDI lump's bank: none, and no error, when it holds none
  };
  const Container& container(const std::string& name);

  std::map<std::string, Container> containers_;  // by name
  std::optional<BankChoice> installed_;
};

// The message when no bank is found.
inline constexpr const char* kNoBank = "no instrument bank: name one with --bank";

}  // namespace scorevue
