// What the engine holds for the scripts of all pages outside every page's
// own zone: the property names and symbol descriptions they made (the
// engine's shared atoms zone), the code it keeps for all of them (the
// bytecode it shares, the texts of their sources) and its other working
// memory (the compiler's, the young objects' buffers). Each page's own zone
// and realm (its objects, strings, scripts, machine code) are measured for
// that page alone; only this outside part is shared out here. It is
// measured by the meter's walks, and what each kind grew since the walk
// before is charged to the pages that made it: in proportion to what each
// was seen making between the walks (the names its runs left in the shared
// zone, read from the engine's cheap counters at each switch between pages;
// the texts it compiled; code past what those texts can hold, which the
// engine compiled at functions' first calls, by script time), else to its
// script time. What a kind shrank is first taken from what pages that went
// had been charged of it, then from the pages that made that kind since the
// walk before (what is made and dropped between two walks is the churning
// page's), then from the pages charged that kind, in proportion: a page
// that keeps its names never loses their charge because another page's
// code was collected. After a collection of every zone that one page's
// check made, that page's charge is lowered last.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>

class ScriptShares {
 public:
  using Clock = std::chrono::steady_clock;
  enum Kind { kNames, kCode, kOther, kKinds };
  using Parts = std::array<size_t, kKinds>;

  // One page's share.
  struct Share {
    // What the page is charged of each kind.
    Parts charged{};
    // Since the last walk: what the page was seen making of each kind, and
    // its script time; the weights its part of the growth is given by.
    std::array<double, kKinds> made{};
    Clock::duration ran{};
    size_t total() const;
    // What it is charged and the names it was seen making since the last
    // walk: those are its own until a walk shares their growth out, so a
    // page making names meets its bound as it makes them, however far
    // apart the walks of a large heap come.
    size_t counted() const;
  };

  // A walk's figures of what the engine holds outside the pages' zones,
  // charged to the pages (every live page's share, count of them; the
  // weights are cleared). collector: the page whose check past its bound
  // collected every zone just before the walk; the names it was seen
  // making are its own, and what the collection gave back lowers the other
  // pages first (it freed what they dropped as much as its own).
  void measured(const Parts& held, Share* const* pages, size_t count, Share* collector = nullptr);
  // A page's scripts went: what it was charged stays outside every page
  // until the engine gives it back.
  void gone(Share& share);
  // What pages that went were charged and the engine still holds, and
  // growth no page made: the bound of all pages counts it (a page keeping
  // the names a frame made before it went is charged nothing for them).
  size_t left() const;
  bool based() const { return m_based; }

  // What moved since the last walk, as read without walking.
  struct Moved {
    // How far every zone's counters moved, up or down (the pages' objects
    // and strings, which the counters show whole, and what no page's zone
    // holds).
    size_t counted = 0;
    // The length of the texts compiled.
    size_t compiled = 0;
    // Whether the engine collected zones (not only its young objects).
    bool collected = false;
    // Since the last walk, and since the last key the box was given.
    Clock::duration age{};
    Clock::duration sinceKey{};
    // How far the counters moved outside the live pages' zones (the names
    // pages made or dropped, the zones of pages that went), up or down.
    size_t outside = 0;
  };
  // Whether a routine walk (at a check where one is due) would find
  // anything the counters cannot show. None waits for what pages do
  // between keys (one in the last 5 s) but a text compiled, whose code the
  // counters cannot show: what they show counts at once, a check past a
  // bound walks then, and a minute of keys at most puts a walk off.
  bool walkWanted(const Moved& moved) const;
  // After measured: how far what each page's zone holds beyond its
  // counters moved in that walk. A walk that finds nothing moved where the
  // counters cannot look puts the next one that would only look again
  // later.
  void looked(size_t beyondMoved);

  // Whether a walk asked for at a check is due: walking the engine's heap
  // takes at most a twentieth of the time, every walk counted.
  bool due(Clock::time_point now) const { return now >= m_next; }
  // A walk began at start and has just ended.
  void took(Clock::time_point start, Clock::time_point end);

 private:
  Parts m_last{};
  // What pages that went were charged and the engine still holds, and
  // growth no page made (made while no page's scripts ran).
  Parts m_gone{};
  bool m_based = false;
  Clock::time_point m_next{};
  // How far the last walk found what no zone holds moved, and the age a
  // walk that would only look again waits for.
  size_t m_outsideMoved = 0;
  Clock::duration m_lookAfter{};
};
