#include "ordmon_cli.h"

#include "backup_commands.h"
#include "backup_generations.h"
#include "level_file.h"
#include "monster_check.h"
#include "monster_export.h"
#include "monster_set.h"
#include "usage.h"

namespace ordmon {

namespace {

using console::reportOptions;
using console::setOptions;

constexpr std::array<console::Subcommand, 6> subcommands{{
    {"check", "Report inconsistencies in the level files", reportOptions, runCheck},
    {"export", "Print every level's monsters as CSV or JSON lines", reportOptions, runExport},
    {"set", "Change one level: LEVEL add NAME..., LEVEL delete N or LEVEL rename N NAME",
     setOptions, runSet, "The level, the operation and its names or numbers"},
    console::backupsSubcommand,
    console::restoreSubcommand,
    console::recoverSubcommand,
}};

}  // namespace

const console::ProgramCommandLine commandLine{info, subcommands, monsterFiles};

}  // namespace ordmon
