// The last options of a writing tool.
#include "cli/common/writing_options.h"

namespace scorevue {

void addRunOptions(OptionParser& parser, bool& force, bool& quiet, unsigned& jobs, bool& help, bool& version,
                   const WritingTexts& texts) {
  parser.flag('f', "force", "overwrite outputs that exist", force);
  parser.flag('q', "quiet", texts.quietHelp, quiet);
  addJobsOption(parser, texts.jobsHelp, jobs);
  addHelpAndVersion(parser, help, version);
}

}  // namespace scorevue
