// SPDX-License-Identifier: GPL-3.0-or-later
// Build helper: renders an SVG icon into a square PNG of the given size, so the installed
// hicolor sizes always come from the one drawing in resources/icons.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: vellu_render_icon SVG SIZE PNG\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    int size = std::atoi(argv[2]);
    if (!renderer.isValid() || size <= 0 || size > 1024) {
        std::fprintf(stderr, "vellu_render_icon: cannot render %s at %s\n", argv[1], argv[2]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "vellu_render_icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
