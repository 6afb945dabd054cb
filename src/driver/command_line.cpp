/*
 * Turns argv into a command_line: either a run_options to act on, or text to print with an exit
 * status. read_command_line declares the options and the three commands to CLI11, bound to local
 * structs, and copies a command's struct into the result only when that command was given. The
 * validators refuse bad values during the parse. Every parse failure ends in one catch block,
 * which joins CLI11's message, the spelling hints of suggestions and the usage text. The hints
 * compare each leftover argument with the declared names by edit distance, so they follow the
 * declarations by themselves.
 */
#include "driver/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/editor.h"

namespace diarygen {

namespace {

// Ends with a line end because the usage error appends its closing line directly after it.
const char kUsage[] =
    "Usage: diarygen [-C DIR] [--no-wait] [-q] [--dry-run] [-j N]\n"
    "       diarygen serve [--port N] [--bind ADDR] [-C DIR] [-q] [-j N]\n"
    "       diarygen init [DIR] [--force] [-q]\n"
    "       diarygen new [TITLE] [--name NAME] [--edit] [-C DIR]\n"
    "       diarygen --version | --help\n";

// The semicolon stands alone after #endif so that the literals join into one string with or
// without the Windows paragraph.
const char kDescription[] =
    "Builds the diary site of the current folder, or of DIR: reads config.txt, the templates\n"
    "and every entry file below the input folder, and writes the pages and the feed below the\n"
    "output folder. A page is rewritten only when its text changed.\n"
    "\n"
    "diarygen serve builds the site, serves the output folder on this machine at the path of\n"
    "home_addr (pages and the feed sent with home_addr replaced by the local address; the files\n"
    "stay as a plain run writes them), rebuilds it whenever an entry, config.txt or a template\n"
    "changes and reloads the pages open in a browser; Ctrl-C ends it.\n"
    "\n"
    "diarygen init makes a new site in DIR (or the current folder), which must be new or empty:\n"
    "config.txt, the four templates, a stylesheet and a first entry; with --force it adds to a\n"
    "folder that is not empty what a site lacks, writing over nothing. Then build it and serve "
    "it.\n"
    "\n"
    "diarygen new writes a new entry, in/YYYY/MM/DD-HHMM.txt of now or --name NAME below the\n"
    "input folder, with its time and TITLE filled in, prints its name and with --edit opens it in\n"
    "$VISUAL or $EDITOR.\n"
#ifdef _WIN32
    "\n"
    "This Windows build has no diarygen serve yet: it builds, inits and makes entries as on\n"
    "Linux, and serve runs on Linux.\n"
#endif
    ;

// The exit statuses told here repeat kExitSuccess, kExitFailure and kExitUsage of command_line.h;
// change them together.
const char kFooter[] =
    "A site folder holds:\n"
    "  config.txt        the settings (in, out, index, home_addr, site_name, author, rss,\n"
    "                    newli_size, category)\n"
    "  entry.html        template of the entry pages and the index page\n"
    "  archive.html      template of the category and month pages\n"
    "  header.html       the block shown for each entry\n"
    "  rss.rdf           template of the feed\n"
    "  the input folder  (setting in) every file below it is an entry\n"
    "  the output folder (setting out) it must exist; its category and month\n"
    "                    folders are made when missing\n"
    "\n"
    "Exit status: 0 success; 1 the run failed or a file could not be read or written;\n"
    "2 usage (an unknown option or an extra argument).\n"
    "\n"
#ifdef _WIN32
    "The formats of config.txt, the entry files and the templates: diarygen.txt, the manual\n"
    "beside diarygen.exe\n";
#else
    "The formats of config.txt, the entry files and the templates: man diarygen\n";
#endif

// A port is written in decimal digits alone: the library would also read "0x50" as 80 and
// "1e3" as 1000.
const CLI::Validator kDecimalDigits(
    [](std::string& text) {
      // Only the form is tested here: 99999 passes and is then refused by the CLI::Range check
      // that --port has as well.
      const bool digits = !text.empty() && text.size() <= 5 &&
                          text.find_first_not_of("0123456789") == std::string::npos;
      // CLI11 takes an empty string from a validator as success and anything else as the error
      // message.
      return digits ? std::string() : "a port is a decimal number from 0 to 65535";
    },
    "");

const CLI::Validator kThreadCount(
    [](std::string& text) {
      // The length and digit tests come first, so std::stoi sees one to four digits and can
      // neither throw nor overflow. 0 is refused, which leaves 0 in run_options::threads to mean
      // that no -j was given.
      const bool digits = !text.empty() && text.size() <= 4 &&
                          text.find_first_not_of("0123456789") == std::string::npos &&
                          std::stoi(text) >= 1 && std::stoi(text) <= 1024;
      return digits ? std::string() : "a number of threads is a decimal number from 1 to 1024";
    },
    "");

const CLI::Validator kNotEmpty(
    [](std::string& text) { return text.empty() ? "an address is needed" : std::string(); }, "");
// An empty name must not get through: new_entry takes an empty name as no --name at all and would
// name the file after the current minute.
const CLI::Validator kNotEmptyName(
    [](std::string& text) { return text.empty() ? "a file name is needed" : std::string(); }, "");

// The help's usage line is the one a usage error prints.
class help_format : public CLI::Formatter {
 public:
  // Ignores the command it is asked about, so the help of serve, init or new also begins with the
  // usage of the whole program.
  std::string make_usage(const CLI::App*, std::string) const override { return kUsage; }
};

// The number of single-character edits (insertions, deletions, changes, and swaps of two
// neighbours) that turn a into b: the optimal string alignment distance. Written here as no
// Debian package offers it for C++ and it takes a few lines.
size_t edit_distance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b; each cell
  // needs only cells filled before it, and the last one is the answer.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  // Against an empty string the distance is the length: i deletions here, j insertions in the next
  // line.
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      // In order: delete a character of a, insert one of b, or change one into the other, which
      // costs nothing when they are equal.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // Two neighbours swapped count as one edit, not two: for "sreve" and "serve", at i = 3 and j
      // = 3, the cell drops from 2 to d[1][1] + 1 = 1. The tests of i and j keep the indexes i - 2
      // and j - 2 from going below zero.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The name of candidates nearest to word, when it is near enough to be a slip of the fingers
// (two edits at most, and fewer than half of its letters); empty otherwise.
std::string nearest(const std::string& word, const std::vector<std::string>& candidates) {
  std::string best;
  size_t best_distance = std::string::npos;
  for (const std::string& candidate : candidates) {
    const size_t distance = edit_distance(word, candidate);
    // Strictly less, so of two equally near candidates the earlier one wins; the order of the list
    // matters.
    if (distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  // Leading dashes do not count as letters. For a word of dashes alone find_first_not_of gives
  // npos, which min cuts to the size, so letters is 0 and nothing is suggested.
  const size_t letters = word.size() - std::min(word.find_first_not_of('-'), word.size());
  // "--prot" is one swap from "--port" and has 4 letters: 2 * 1 < 4, so it is suggested. "nw" is
  // one edit from "new" but has 2 letters: 2 < 2 fails. Without candidates best_distance is still
  // npos and the first test fails.
  return best_distance <= 2 && 2 * best_distance < letters ? best : std::string();
}

// The long names of the options of command, "--" first.
std::vector<std::string> long_options(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    // get_lnames gives the names without dashes; a positional such as DIR or TITLE has none and
    // adds nothing.
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

// A line for each argument that was not expected and is near a name that would be: an option
// (of the command given, or, given none, of a command, which is then named too) or a command.
std::string suggestions(const std::vector<std::string>& unexpected, const CLI::App& app,
                        const std::vector<const CLI::App*>& commands) {
  const CLI::App* given = nullptr;
  std::vector<std::string> command_names;
  for (const CLI::App* command : commands) {
    if (command->parsed()) given = command;
    command_names.push_back(command->get_name());
  }
  // The program's own options are candidates after a command too, since the commands fall through
  // to them.
  std::vector<std::string> options = long_options(app);
  if (given != nullptr) {
    const std::vector<std::string> own = long_options(*given);
    options.insert(options.end(), own.begin(), own.end());
  }
  std::string lines;
  for (const std::string& argument : unexpected) {
    if (argument.rfind("--", 0) == 0) {
      // Cuts off a value: "--prot=80" is looked up as "--prot".
      const std::string name = argument.substr(0, argument.find('='));
      const std::string near = nearest(name, options);
      if (!near.empty()) {
        lines += "diarygen: " + name + " is no option; did you mean " + near + "?\n";
        continue;
      }
      for (const CLI::App* command : commands) {
        // Other commands are searched only when none was given. For "diarygen --port 80" no option
        // of the program is near, and serve has the exact name, so the line says that --port is an
        // option of serve.
        const std::string of_command =
            given ? std::string() : nearest(name, long_options(*command));
        if (of_command.empty()) continue;
        const std::string call = "diarygen " + command->get_name() + " " + of_command;
        lines += "diarygen: " + name +
                 (of_command == name ? " is an option of " + command->get_name() + ": " + call
                                     : " is no option; did you mean " + call + "?") +
                 "\n";
        // One hint for each argument: the first command with a near name wins.
        break;
      }
    } else if (argument.rfind('-', 0) != 0 && given == nullptr) {
      // Reached by plain words only, and only without a command: after one, a stray word is an
      // extra argument, not a misspelt command. Arguments with a single dash get no hint.
      const std::string near = nearest(argument, command_names);
      if (!near.empty()) {
        lines += "diarygen: " + argument + " is no command; did you mean " + near + "?\n";
      }
    }
  }
  return lines;
}

}  // namespace

command_line read_command_line(int argc, const char* const* argv) {
  run_options options;
  CLI::App app(kDescription, "diarygen");
  // Set before the commands are added, as CLI11 hands the parent's formatter to a subcommand when
  // it is made.
  app.formatter(std::make_shared<help_format>());
  app.get_formatter()->column_width(20);
  app.footer(kFooter);
  // Plain flags, read once the whole line is: with an unknown option beside them the line is
  // a usage error, as any other.
  app.set_help_flag();
  // The help flag of each command is bound to this same variable, so --help counts before or after
  // the command's name.
  bool help = false;
  bool version = false;
  app.add_flag("-h,--help", help, "print this help and exit");
  app.add_flag("--version", version, "print the version and exit");
  app.add_option("-C,--site", options.site_folder, "run in DIR, as if started there")
      ->type_name("DIR");
  app.add_flag("--no-wait", options.no_wait,
               "never wait for Enter; without it diarygen waits\n"
               "only when standard input is a terminal");
  app.add_flag("-q,--quiet", options.quiet, "print only failures, errors and \"done\"");
  app.add_flag("-n,--dry-run", options.dry_run,
               "print what a run would write, skip and remove,\nand change nothing");
  app.add_option("-j,--jobs", options.threads,
                 "read entries and write pages on N threads\n(default: one for each processor)")
      ->type_name("N")
      ->check(kThreadCount);

  serve_options serving;
  CLI::App* serve = app.add_subcommand("serve", "build, serve on this machine, rebuild on changes");
  // Lets options of the program, such as -C, -q and -j, stand after the command's name: what serve
  // does not know is passed up to app.
  serve->fallthrough();
  serve->add_flag("-h,--help", help, "print this help and exit");
  serve->add_option("--port", serving.port, "the port to serve on (default 8000; 0: any free one)")
      ->type_name("N")
      ->check(kDecimalDigits)
      ->check(CLI::Range(0, 65535));
  serve->add_option("--bind", serving.bind, "the address to serve on (default 127.0.0.1)")
      ->type_name("ADDR")
      ->check(kNotEmpty);

  init_options initing;
  CLI::App* init = app.add_subcommand("init", "make a new site in DIR (default: here)");
  init->fallthrough();
  init->add_flag("-h,--help", help, "print this help and exit");
  init->add_option("DIR", initing.folder, "the new site's folder, made when missing")
      ->type_name("");
  init->add_flag("--force", initing.force,
                 "also in a folder that is not empty: add what a\n"
                 "site lacks, write over nothing");

  new_entry_options writing;
  CLI::App* make_new = app.add_subcommand("new", "write a new entry of now, print its name");
  make_new->fallthrough();
  make_new->add_flag("-h,--help", help, "print this help and exit");
  make_new->add_option("TITLE", writing.title, "the entry's name and title (default: the date)")
      ->type_name("");
  make_new
      ->add_option("--name", writing.name,
                   "the file below the input folder, instead of\nYYYY/MM/DD-HHMM.txt; never one "
                   "that exists")
      ->type_name("NAME")
      ->check(kNotEmptyName);
  make_new->add_flag("--edit", writing.edit,
                     std::string("open it in $VISUAL or $EDITOR (else ") + kDefaultEditor + ")");
  // No command means a plain run. suggestions relies on there being at most one, as it keeps a
  // single given command.
  app.require_subcommand(0, 1);

  command_line result;
  try {
    app.parse(argc, argv);
    // A dry run is one of a plain run: a preview server that writes nothing would show nothing
    // new, and init and new make what they are asked for.
    for (const CLI::App* command : {serve, init, make_new}) {
      // Tested before help is looked at, so "diarygen serve --dry-run --help" is a usage error
      // too. ValidationError is a ParseError, so the catch below reports it like the library's own
      // errors.
      if (command->parsed() && options.dry_run) {
        throw CLI::ValidationError("--dry-run",
                                   "diarygen " + command->get_name() + " has no dry run");
      }
    }
  } catch (const CLI::ParseError& error) {
    // remaining(true) also collects what the commands left over. result.run stays empty here,
    // which makes the caller print and exit instead of running.
    result.error_output = "diarygen: " + std::string(error.what()) + "\n" +
                          suggestions(app.remaining(true), app, {serve, init, make_new}) + kUsage +
                          "Run 'diarygen --help' for more.\n";
    result.exit_status = kExitUsage;
    return result;
  }
  if (help) {
    // The help of the command given: of serve after serve.
    result.output = app.help();
  } else if (version) {
    result.output = "diarygen " DIARYGEN_VERSION "\n";
  } else {
    // A filled optional is how the caller knows which command was given; without this test, the
    // defaults in serving would turn a plain run into a server.
    if (serve->parsed()) options.serve = serving;
    if (init->parsed()) {
      // -q belongs to app, not to init, so its value has to be carried over by hand, before
      // initing is copied.
      initing.quiet = options.quiet;
      options.init = initing;
    }
    if (make_new->parsed()) options.new_entry = writing;
    result.run = options;
  }
  return result;
}

}  // namespace diarygen
