// The process exit statuses.
#pragma once

namespace scorevue {

enum ExitStatus : int {
  kListed = 0,        // the file was listed to its end
  kSyntaxShown = 1,   // no file name, or help was asked for
  kBadSwitch = 2,     // a switch was rejected
  kTooManyFiles = 3,  // more than one file name
  kCantOpen = 4,      // the file failed to open
  kBadFile = 5,       // the file failed the header check
  kCantWrite = 6,     // standard output could not be written
};

}  // namespace scorevue
