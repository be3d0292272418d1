#pragma once

#include <QFont>
#include <QString>
#include <vector>

namespace kestrava::test {

// The application's font changed for a while, as a desktop's settings would change it; the font before it
// comes back when this ends, so no later test in the program lays out its windows with it.
class ApplicationFont {
public:
    // Keeps the font in use, to put back; it stays in use until `set` is called.
    ApplicationFont();
    // The font in use at `pixelSize`.
    explicit ApplicationFont(int pixelSize);
    explicit ApplicationFont(const QFont& font);
    ~ApplicationFont();
    ApplicationFont(const ApplicationFont&) = delete;
    ApplicationFont& operator=(const ApplicationFont&) = delete;

    // For the rest of this one's life.
    void set(const QFont& font);
    // The font this one put back to, at `pixelSize`, for the rest of this one's life.
    void setPixelSize(int pixelSize);
    // The font this one put back to, in `family` at `pixelSize`, for the rest of this one's life; false,
    // having failed the test, when no font of that family is installed.
    [[nodiscard]] bool setFamily(const QString& family, int pixelSize);

private:
    QFont saved_;
};

// The sans-serif families that desktops show their text in, DejaVu Sans (fonts-dejavu-core), Noto Sans
// (fonts-noto-core), Cantarell (fonts-cantarell), Liberation Sans (fonts-liberation2 on Debian 12,
// fonts-liberation on 13) and Open Sans (fonts-open-sans), each installed by the project's setup: what a test
// holds of text and the marks beside it holds in each.
const std::vector<QString>& desktopFontFamilies();

// Fails the test that leaves the application's font, style sheet or palette other than it found them: a test
// run after it in the same program would see its windows laid out or drawn otherwise than run alone. Called
// once, as the program's QApplication is made.
void failTestsThatLeaveTheLookChanged();

} // namespace kestrava::test
