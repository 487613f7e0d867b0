// Draws the program's icon at the sizes of the hicolor icon theme:
//   zentrova-icon-sizes SOURCE.xpm FOLDER
// writes FOLDER/NxN/apps/zentrova.png for N = 16, 24, 32, 48, 64, 128, 256.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

int main(int argc, char* argv[]) {
  // Qt picks its platform plugin when the application object is constructed, so the variable must
  // be set before that; offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  if (argc != 3) {
    std::fputs("Usage: zentrova-icon-sizes SOURCE.xpm FOLDER\n", stderr);
    return 2;
  }
  const QImage source(QString::fromLocal8Bit(argv[1]));
  if (source.isNull()) {
    std::fprintf(stderr, "zentrova-icon-sizes: cannot read %s\n", argv[1]);
    return 1;
  }
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    // The size fills both %2 marks: 16 gives FOLDER/16x16/apps.
    const QString folder =
        QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
    // A source that is not square keeps its shape: 64x32 at size 16 becomes 16x8.
    const QImage scaled = source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // mkpath also succeeds for an existing folder; the .png suffix selects the format.
    if (!QDir().mkpath(folder) || !scaled.save(folder + QStringLiteral("/zentrova.png"))) {
      std::fprintf(stderr, "zentrova-icon-sizes: cannot write %s\n", qPrintable(folder));
      return 1;
    }
  }
  return 0;
}
