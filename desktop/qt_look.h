#pragma once
// What every window of the desktop program shares in its look: point sizes
// that Designer files cannot hold, captions fitted to their designed boxes,
// centring on the screen and the program's pictures.

#include <QColor>
#include <QString>

class QIcon;
class QLabel;
class QPixmap;
class QWidget;

namespace korvash::look {

// The designs' colours live in the Designer files; these two are set while
// the program runs (a box that the program closes for entry). The text stays
// grey to show the box is closed, but dark enough to read: a contrast of 5:1
// on the box's grey (4.5:1 is the least for text that must be read).
inline const QColor kWindowGrey{0xC0, 0xC0, 0xC0};
inline const QColor kGreyText{0x47, 0x47, 0x47};

// Makes the pictures of the program (logo, check mark, welcome picture, icon)
// available under ":/korvash/". The windows live in a static library, whose
// resource registration the linker would otherwise drop.
void initResources();

// Designer files keep whole point sizes; the designs also use 8.25, 9.75 and
// 13.5 points.
void setPointSize(QWidget* widget, double points);

// The designs were drawn for a narrow bitmap sans-serif. The desktop's
// sans-serif at the same point size is wider, so a caption that would be cut
// off in its designed box is narrowed (same height, condensed width) until it
// fits. Labels and check boxes of the window are fitted; WrapButton fits itself.
void fitCaptions(QWidget* window);

void centreOnScreen(QWidget* window);

// A window of fixed size offers no maximise button: title, system menu and
// close (and minimise for a main window). Call before the window is shown.
void withoutMaximise(QWidget* window);

// The program's icon, one for the program and every window: the desktop asks
// each window for its icon at several sizes, and one icon draws each size
// once.
const QIcon& programIcon();
void setProgramIcon(QWidget* window);

// A picture of the program (":/korvash/logo.svg") drawn at the size its SVG
// gives, as Qt's image loader draws it. Not through the loader: that finds
// its SVG reader among every image plugin first, keeps each picture in the
// pixmap cache for the rest of the program (1.3 MB for the welcome picture,
// long after its window has closed) and copies each image once on the way
// into the pixmap.
QPixmap svgPicture(const QString& resource);

// The label shows a picture of the program stretched to its contents, as a
// label with scaled contents shows a pixmap, but drawn from the SVG at each
// paint straight onto the window: for a large picture of a window that is
// shown once, such as the welcome window's, which would otherwise be drawn
// into an image of its own before the window could be shown (1.3 MB of fresh
// memory, and the label copies it twice more at its first paint).
void paintSvg(QLabel* label, const QString& resource);

}  // namespace korvash::look
