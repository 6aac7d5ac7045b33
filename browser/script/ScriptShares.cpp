#include "browser/script/ScriptShares.h"

#include <algorithm>

namespace {

constexpr int kMeasureShare = 20;
// The most code a character of a text compiled grows what the engine keeps
// by at once: its source (two bytes), and the bytecode of what it compiles
// at once (a destructuring of 30,000 names: 60 KB of text, megabytes).
constexpr double kCodeOfAChar = 64;

// The live pages' shares.
struct Pages {
  ScriptShares::Share* const* first;
  size_t count;
  ScriptShares::Share* const* begin() const { return first; }
  ScriptShares::Share* const* end() const { return first + count; }
};

// Splits amount among the shares by weight (each weight of its share); the
// last share with weight takes what the rounding left. Returns whether any
// share had weight.
template <class Weight, class Give>
bool split(size_t amount, const Pages& pages, Weight weight, Give give) {
  double all = 0;
  for (ScriptShares::Share* s : pages) all += weight(*s);
  if (all <= 0) return false;
  size_t left = amount;
  ScriptShares::Share* last = nullptr;
  for (ScriptShares::Share* s : pages)
    if (weight(*s) > 0) last = s;
  for (ScriptShares::Share* s : pages) {
    const double w = weight(*s);
    if (w <= 0) continue;
    const size_t part = s == last ? left : std::min(left, static_cast<size_t>(static_cast<double>(amount) * (w / all)));
    give(*s, part);
    left -= part;
  }
  return true;
}

// Lowers the pages' charges of kind k by what it shrank (but the page
// skip's): first the pages that made this kind since the walk before (what
// is made and dropped between two walks is the churning page's), each at
// most what it is charged, then the pages charged this kind, in proportion,
// none below nothing. Returns what was left over.
size_t lower(int k, size_t shrank, const Pages& pages, const ScriptShares::Share* skip) {
  double made = 0;
  for (const ScriptShares::Share* s : pages)
    if (s != skip && s->charged[k] > 0) made += s->made[k];
  if (made > 0) {
    const size_t asked = shrank;
    for (ScriptShares::Share* s : pages) {
      if (s == skip || s->made[k] <= 0 || s->charged[k] == 0) continue;
      const size_t part = std::min({s->charged[k], shrank,
                                    static_cast<size_t>(static_cast<double>(asked) * (s->made[k] / made)) + 1});
      s->charged[k] -= part;
      shrank -= part;
    }
  }
  size_t charged = 0;
  for (const ScriptShares::Share* s : pages)
    if (s != skip) charged += s->charged[k];
  if (charged == 0) return shrank;
  // Each page charged this kind keeps what the shrink leaves of it, in
  // proportion.
  const double stays = shrank >= charged ? 0 : static_cast<double>(charged - shrank) / static_cast<double>(charged);
  for (ScriptShares::Share* s : pages)
    if (s != skip) s->charged[k] = static_cast<size_t>(static_cast<double>(s->charged[k]) * stays);
  return shrank > charged ? shrank - charged : 0;
}

// Charges what kind k grew by to the pages that made it: by what each was
// seen making, else by script time; what no page made is left to none.
void grown(int k, size_t grew, const Pages& pages, size_t& left) {
  const auto byMade = [k](const ScriptShares::Share& s) { return s.made[k]; };
  const auto byTime = [](const ScriptShares::Share& s) { return static_cast<double>(s.ran.count()); };
  const auto charge = [k](ScriptShares::Share& s, size_t n) { s.charged[k] += n; };
  // Code past what the texts compiled since the walk before can hold (their
  // source and what was compiled of them at once) was compiled as functions
  // were first called, which the engine tells nothing of: it goes by script
  // time, where that compile ran, not to a page whose timer text compiled.
  size_t rest = grew;
  if (k == ScriptShares::kCode) {
    double texts = 0;
    for (const ScriptShares::Share* s : pages) texts += s->made[k];
    const size_t explained = static_cast<size_t>(std::min(static_cast<double>(grew), texts * kCodeOfAChar));
    if (explained > 0 && split(explained, pages, byMade, charge)) rest -= explained;
    if (rest > 0 && split(rest, pages, byTime, charge)) rest = 0;
  }
  if (rest > 0 && !split(rest, pages, byMade, charge) && !split(rest, pages, byTime, charge)) left += rest;
}

}  // namespace

size_t ScriptShares::Share::total() const {
  size_t all = 0;
  for (size_t part : charged) all += part;
  return all;
}

size_t ScriptShares::Share::counted() const { return total() + static_cast<size_t>(made[kNames]); }

void ScriptShares::measured(const Parts& held, Share* const* first, size_t count, Share* collector) {
  const Pages pages{first, count};
  Parts last = m_last;
  const bool based = m_based;
  m_last = held;
  m_based = true;
  m_outsideMoved = 0;
  for (int k = 0; k < kKinds; ++k) m_outsideMoved += held[k] > last[k] ? held[k] - last[k] : last[k] - held[k];
  // The names the collector was seen making (read from the counters) are
  // its growth, whatever the collection gave back of the other pages'
  // names: the walk after it sees only the sum of both.
  if (collector && based && collector->made[kNames] > 0) {
    const auto made = static_cast<size_t>(collector->made[kNames]);
    collector->charged[kNames] += made;
    collector->made[kNames] = 0;
    last[kNames] += made;
  }
  for (int k = 0; k < kKinds; ++k) {
    if (!based) break;
    if (held[k] >= last[k]) {
      grown(k, held[k] - last[k], pages, m_gone[k]);
      continue;
    }
    size_t shrank = last[k] - held[k];
    const size_t fromGone = std::min(shrank, m_gone[k]);
    m_gone[k] -= fromGone;
    shrank -= fromGone;
    if (shrank == 0) continue;
    // The collector's own memory only once no other page is charged this
    // kind: the collection its check made gave back what every page dropped.
    Share* const alone[] = {collector};
    const size_t past = lower(k, shrank, pages, collector);
    if (past > 0 && collector) lower(k, past, Pages{alone, 1}, nullptr);
  }
  for (Share* s : pages) {
    s->made = {};
    s->ran = {};
  }
}

size_t ScriptShares::left() const {
  size_t all = 0;
  for (size_t part : m_gone) all += part;
  return all;
}

void ScriptShares::gone(Share& share) {
  for (int k = 0; k < kKinds; ++k) m_gone[k] += share.charged[k];
  share = Share();
}

void ScriptShares::took(Clock::time_point start, Clock::time_point end) {
  m_next = end + (end - start) * (kMeasureShare - 1);
}

bool ScriptShares::walkWanted(const Moved& moved) const {
  using std::chrono::minutes;
  using std::chrono::seconds;
  constexpr size_t kCountersMoved = size_t{1} << 20;
  constexpr size_t kCompiled = size_t{64} << 10;
  // The code of a text compiled lies where no counter looks: walked for at
  // once, keys or not.
  if (!m_based || moved.compiled >= kCompiled) return true;
  // A key that lands during a walk of a large heap waits for all of it
  // (a tenth or a quarter of a second for a million objects): every other
  // walk waits while the viewer presses keys (one in the last 5 s: keys a
  // second or two apart are one viewer's), a minute at most. Nothing
  // escapes a bound meanwhile: the counters show at once what the pages'
  // zones grow by and the names a page makes (its own count holds them
  // until a walk shares them out), and a check past a bound walks at once.
  const bool keysCome = moved.sinceKey < seconds(5);
  // What pages make or drop outside their zones is shared out at once.
  if (moved.outside >= kCountersMoved) return !keysCome || moved.age >= minutes(1);
  // Else a walk would only look again: after the pages' zones moved (they
  // show it to the counters whole), after a collection, or 10 s on. It
  // comes later while the walks before found nothing moved: a page that
  // replaces its objects as it updates its data moves its counters a
  // megabyte a second and more, and a walk of it every second or two took
  // a twentieth of the box idling. What grows unseen by the counters (the
  // machine code of code compiled before) stays small meanwhile.
  const bool looksAgain =
      (moved.counted >= kCountersMoved || moved.collected || moved.age >= seconds(10)) && moved.age >= m_lookAfter;
  return looksAgain && (!keysCome || moved.age >= m_lookAfter + minutes(1));
}

void ScriptShares::looked(size_t beyondMoved) {
  // As much as the counters must move to be walked for.
  constexpr size_t kFound = size_t{1} << 20;
  constexpr Clock::duration kFirst = std::chrono::seconds(10);
  constexpr Clock::duration kLongest = std::chrono::minutes(2);
  if (beyondMoved + m_outsideMoved >= kFound)
    m_lookAfter = {};
  else
    m_lookAfter = std::min(kLongest, m_lookAfter < kFirst ? kFirst : m_lookAfter * 2);
}
