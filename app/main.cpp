#include <QApplication>
#include <cstdio>
#include <optional>
#include <string>

#include "app/CTransferApp.h"
#include "res/HelpTexts.h"
#include "res/UsageTexts.h"

namespace {

constexpr char kUsage[] =
    "Usage: zentrova [--help | --version]\n"
    "\n"
    "Opens the Zentrova window, which writes firmware images and user modules\n"
    "into Korvane routers over the network and prepares the images it sends.\n"
    "It needs a display; zentrova-cli runs the same commands from a terminal\n"
    "or a script, and zentrova-router-sim plays a router to try them on.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the program's version\n";

// The window program's only options, answered before anything needs a
// display. Gives the exit status when the program ends here.
std::optional<int> AnswerOptions(int argc, char* argv[]) {
  bool help = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      help = true;
    } else if (arg != "--version") {
      const bool option = arg.size() > 1 && arg[0] == '-';
      std::fprintf(stderr, "%s\n",
                   zentrova::FormatText(option ? zentrova::UsageText::WindowUnknownOption
                                               : zentrova::UsageText::WindowUnexpectedArgument,
                                        {arg})
                       .c_str());
      return 2;
    }
  }
  if (argc < 2) return std::nullopt;
  if (help) {
    const std::string_view usage =
        zentrova::HelpPair(kUsage, zentrova::HelpText::Window).In(zentrova::CurrentLanguage());
    std::fwrite(usage.data(), 1, usage.size(), stdout);
  } else {
    std::puts("zentrova " ZENTROVA_VERSION);
  }
  return 0;
}

// Qt ends the program with an abort when its platform finds no display; the
// person who started it learns where to go instead. A platform named in
// QT_QPA_PLATFORM (offscreen, vnc, ...) is left to Qt.
bool NoDisplay() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
         qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
  return false;
#endif
}

}  // namespace

// Without arguments the window program runs its one window and ends.
int main(int argc, char* argv[]) {
  if (const std::optional<int> status = AnswerOptions(argc, argv)) return *status;
  if (NoDisplay()) {
    std::fprintf(stderr, "%s\n",
                 zentrova::FormatText(zentrova::UsageText::WindowNoDisplay).c_str());
    return 1;
  }
  QApplication application(argc, argv);
  zentrova::CTransferApp app(QCoreApplication::applicationFilePath());
  app.InitInstance();
  return 0;
}
