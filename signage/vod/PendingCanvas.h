// What an arrow key drew straight onto the shown menu and the menu's canvas
// has not received yet. Copying every row into the canvas and then the
// canvas to the screen walked the rows twice; while the view shows the menu
// the screen gets the pictures and the canvas only the record, played into
// it in order before anything else reads or draws it. A newer part that
// covers an older one wholly replaces it, so the record stays as small as
// one screen of parts however many keys come.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

class Bitmap;
class PaintPort;

class PendingCanvas {
 public:
  explicit PendingCanvas(PaintPort* canvas) : m_pCanvas(canvas) {}

  // Whether the part (sx, sy, w, h) of a picture drawn at (x, y) may skip
  // the canvas: a true-colour picture holding the whole part, landing
  // wholly on a canvas of canvasW x canvasH, and without the transparent
  // value anywhere (a transparent pixel would show what lies beneath, which
  // only the canvas knows). The picture's pixels are looked at once and the
  // answer kept until forgetPictures().
  bool takes(const Bitmap& picture, int sx, int sy, int w, int h, int x, int y, int canvasW, int canvasH);
  // The part, as takes() allowed it, owed to the canvas.
  void addPicture(const Bitmap* picture, int sx, int sy, int w, int h, int x, int y);
  // A rectangle (l, t, r, b) cleared to black, fill and outline, owed to the
  // canvas.
  void addClear(int l, int t, int r, int b);
  // Draws everything owed onto the canvas, oldest first, and forgets it.
  void play();
  // Drops what is owed (the canvas is about to be painted over whole).
  void dropOwed();
  // Drops what was learnt about pictures (they may be deleted or made anew).
  void forgetPictures();
  size_t owed();

 private:
  struct Part {
    const Bitmap* picture;  // null: a black rectangle
    int sx, sy;
    int l, t, r, b;  // canvas pixels written, edges included
    bool covers(const Part& o) const { return l <= o.l && t <= o.t && o.r <= r && o.b <= b; }
  };
  void add(const Part& part);
  bool opaque(const Bitmap& picture);
  void playLocked();

  PaintPort* m_pCanvas;
  // The view's repaint plays the record without the menu lock (it holds the
  // view lock, which comes after the menu lock); this lock is taken last.
  std::mutex m_lock;
  std::vector<Part> m_parts;
  std::unordered_map<const Bitmap*, bool> m_opaque;
};
