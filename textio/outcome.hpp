#pragma once
// Read outcomes and the branches a caller declares for them.
//
// Every read returns one of three outcomes. A caller names, with each read,
// which of the two unhappy outcomes it has a branch for; an outcome without a
// branch never reaches the caller: the read ends the run with the failure
// report instead. A caller therefore only ever sees outcomes it asked for.

namespace textio {

enum class Outcome {
  done,   // every variable of the read received its value
  error,  // a field or entry could not be converted
  end,    // no line was left when one was needed
};

// The branches a caller has for a read. Build them with the constants below:
//   read(..., on_error | on_end)
struct Branches {
  bool error = false;
  bool end = false;

  constexpr Branches operator|(Branches o) const { return {error || o.error, end || o.end}; }
};

// What a low-level reader found, before the branches are applied: the outcome,
// and for an error that the operating system reported, its errno (else 0);
// an error of a line longer than its channel takes (LineStatus::too_long)
// is marked, since no branch is for it.
struct RawOutcome {
  Outcome outcome = Outcome::done;
  int os_errno = 0;
  bool line_too_long = false;
};

inline constexpr Branches no_branch{false, false};
inline constexpr Branches on_error{true, false};
inline constexpr Branches on_end{false, true};

}  // namespace textio
