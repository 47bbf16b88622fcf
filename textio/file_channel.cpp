#include "textio/file_channel.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

#include "textio/line_clean.hpp"
#include "textio/sse2.hpp"

namespace textio {

namespace {

// Input blocks start small, so that a short file costs little, and double
// with every block read up to this size; a longer line widens them further.
constexpr std::size_t first_input_block = std::size_t{1} << 12;
constexpr std::size_t input_block = std::size_t{1} << 16;
// Output goes out in blocks of this size: a chronology file of hundreds of
// megabytes then takes a few thousand system calls.
constexpr std::size_t output_block = std::size_t{1} << 18;
// Blocks of a new version handed to the second thread and not yet written,
// at most: as many as fit in the budget (five blocks of the usual size),
// from two to eight. A chronology's series come out in bursts of megabytes,
// and the writing goes on through the pauses between them.
constexpr std::size_t behind_budget = std::size_t{2} << 20;
constexpr std::size_t fewest_behind_blocks = 2;
constexpr std::size_t most_behind_blocks = 8;
// A file read alone from this size on is read ahead, in blocks of this size,
// as many at a time as fit in the budget with the room in front of each (up
// to eight, two megabytes of the file, some milliseconds' worth of lines),
// and at least one.
constexpr std::int64_t read_ahead_from = std::int64_t{4} << 20;
constexpr std::size_t ahead_block = std::size_t{1} << 18;
constexpr std::size_t most_ahead_blocks = 8;
constexpr std::size_t ahead_budget = std::size_t{3} << 20;

// The first LF in [p, end), or `end` when there is none. `unclean` is set
// when a CR or a TAB stands before it (or before `end`), for the line
// rules of clean_line; it is never cleared. One pass over the bytes finds
// both: 64 bytes at a time passed over while none of them is a control
// character up to CR (TAB, LF and CR are 9, 10 and 13), then 16 at a time.
const char* line_end(const char* p, const char* end, bool& unclean) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i tab = _mm_set1_epi8('\t');
  for (; end - p >= 64; p += 64) {
    const auto* q = reinterpret_cast<const __m128i*>(p);
    const __m128i lowest = _mm_min_epu8(_mm_min_epu8(_mm_loadu_si128(q), _mm_loadu_si128(q + 1)),
                                        _mm_min_epu8(_mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(lowest, cr), cr)) != 0) break;
  }
  for (; end - p >= 16; p += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf)));
    const unsigned odd = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, tab))));
    if (ends != 0) {
      const int at = std::countr_zero(ends);
      if ((odd & ((1u << at) - 1)) != 0) unclean = true;
      return p + at;
    }
    if (odd != 0) unclean = true;
  }
  for (; p != end; ++p) {
    if (*p == '\n') return p;
    if (*p == '\r' || *p == '\t') unclean = true;
  }
  return end;
}

}  // namespace

FileChannel::~FileChannel() { (void)close(); }

void FileChannel::reset_state() {
  begin_ = end_ = 0;
  in_offset_ = 0;
  valid_from_ = 0;
  at_eof_ = false;
  read_start_ = 0;
  read_start_line_ = 0;
  line_number_ = 0;
  last_read_eof_ = false;
  read_errno_ = 0;
  too_long_ = false;
  out_size_ = 0;
  writing_ = false;
  write_at_ = 0;
  cut_ = false;
  behind_failed_.store(false, std::memory_order_relaxed);
  writeback_ = {};
}

int FileChannel::open(const std::string& name, OpenStatus status, unsigned create_mode, int tab_width) {
  if (open_) (void)close();
  finished_.discard();
  int err = 0;
  switch (status) {
    case OpenStatus::old_file: err = file_.open(name, SystemFile::Access::read_write); break;
    case OpenStatus::input: err = file_.open(name, SystemFile::Access::read); break;
    case OpenStatus::unknown: err = file_.open(name, SystemFile::Access::write_or_create, create_mode); break;
    case OpenStatus::replace: err = version_.begin(name, create_mode); break;
  }
  FileFacts facts;
  if (err == 0) err = file().facts(facts);
  if (err != 0) {
    (void)file_.close();
    version_.discard();
    return err;
  }
  open_ = true;
  regular_ = facts.kind == FileKind::regular;
  reads_ahead_ = status == OpenStatus::input && regular_ && facts.size >= read_ahead_from;
  tab_width_ = tab_width;
  reset_state();
  return 0;
}

int FileChannel::close() {
  if (!open_) return 0;
  drop_ahead();
  failed_in_write_ = false;
  int err = writing_ ? flush() : wait_behind();
  if (int e = file_.close(); err == 0) err = e;
  if (err == 0) {
    finished_ = std::move(version_);
  } else {
    version_.discard();
  }
  open_ = false;
  reset_state();
  in_.reset();
  in_capacity_ = 0;
  spares_.clear();
  ahead_spares_.clear();
  return err;
}

FileIdentity FileChannel::identity() const {
  if (version_.active()) return version_.target();
  FileFacts facts;
  return file_.facts(facts) == 0 ? facts.identity : FileIdentity{};
}

void FileChannel::begin_read() {
  if (!writing_) {
    read_start_ = read_position();
    read_start_line_ = line_number_;
  }
}

int FileChannel::fill() {
  if (reads_ahead_ && in_capacity_ >= input_block) return fill_from_ahead();
  valid_from_ = 0;
  if (begin_ > 0) {
    std::memmove(in_.get(), in_.get() + begin_, end_ - begin_);
    in_offset_ += static_cast<std::int64_t>(begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (in_capacity_ < first_input_block) {
    grow_input(first_input_block);
  } else if (in_capacity_ < input_block || end_ == in_capacity_) {
    grow_input(in_capacity_ * 2);
  }
  std::size_t got = 0;
  if (int err = file().read(in_.get() + end_, in_capacity_ - end_, got); err != 0) return err;
  end_ += got;
  if (got == 0) at_eof_ = true;
  return 0;
}

void FileChannel::start_ahead() {
  if (headroom_ == 0) headroom_ = ahead_block / 2;
  if (!behind_) behind_ = std::make_unique<SideWorker>();
  SystemFile* f = &file();
  // Lines longer than a block are read in blocks as long as the room in
  // front: each block then holds a line or more, and the unread end that is
  // copied in front of the next is less than a block.
  const std::size_t size = std::max(ahead_block, headroom_);
  const std::size_t blocks = std::clamp<std::size_t>(ahead_budget / (headroom_ + size), 1, most_ahead_blocks);
  while (ahead_.size() < blocks) {
    std::unique_ptr<AheadBlock> block;
    if (!ahead_spares_.empty()) {
      block = std::move(ahead_spares_.back());
      ahead_spares_.pop_back();
    } else {
      block = std::make_unique<AheadBlock>();
    }
    if (block->capacity < headroom_ + size) {
      block->capacity = headroom_ + size;
      block->data = std::make_unique_for_overwrite<char[]>(block->capacity);
    }
    block->headroom = headroom_;
    block->got = 0;
    block->error = 0;
    behind_->post([f, b = block.get(), size] { b->error = f->read(b->data.get() + b->headroom, size, b->got); });
    ahead_.push_back(std::move(block));
  }
  // Blocks beyond those the budget allows now (their room in front grew) are
  // given back.
  ahead_spares_.clear();
}

void FileChannel::drop_ahead() {
  if (ahead_.empty()) return;
  behind_->wait();
  for (auto& block : ahead_) ahead_spares_.push_back(std::move(block));
  ahead_.clear();
}

// The unread bytes go in front of the oldest block read ahead, which becomes
// the block in memory, and one more block is asked for. Unread bytes longer
// than the room in front (a line longer than a block) are joined to the
// block read ahead by copying it after them, and the room grows for the
// blocks asked for next.
int FileChannel::fill_from_ahead() {
  if (ahead_.empty()) start_ahead();
  behind_->wait_until_pending(ahead_.size() - 1);
  std::unique_ptr<AheadBlock> block = std::move(ahead_.front());
  ahead_.pop_front();
  if (block->error != 0) {
    const int err = block->error;
    ahead_spares_.push_back(std::move(block));
    drop_ahead();
    return err;
  }
  const std::size_t unread = end_ - begin_;
  const std::size_t got = block->got;
  const std::int64_t unread_at = in_offset_ + static_cast<std::int64_t>(begin_);
  if (unread <= block->headroom) {
    const std::size_t from = block->headroom - unread;
    if (unread > 0) std::memcpy(block->data.get() + from, in_.get() + begin_, unread);
    std::swap(in_, block->data);
    std::swap(in_capacity_, block->capacity);
    valid_from_ = begin_ = from;
    end_ = block->headroom + got;
  } else {
    if (in_capacity_ < unread + got) grow_input(unread + got);
    if (begin_ > 0) std::memmove(in_.get(), in_.get() + begin_, unread);
    std::memcpy(in_.get() + unread, block->data.get() + block->headroom, got);
    valid_from_ = begin_ = 0;
    end_ = unread + got;
    headroom_ = std::max(headroom_, unread + unread / 4);
  }
  ahead_spares_.push_back(std::move(block));
  in_offset_ = unread_at - static_cast<std::int64_t>(begin_);
  if (got == 0) {
    // The blocks asked for after it lie past the end too, unless the file
    // grew meanwhile: the file is read on from its end as it was seen.
    at_eof_ = true;
    drop_ahead();
    if (int err = file().seek(in_offset_ + static_cast<std::int64_t>(end_)); err != 0) return err;
  } else {
    start_ahead();
  }
  return 0;
}

void FileChannel::grow_input(std::size_t capacity) {
  auto wider = std::make_unique_for_overwrite<char[]>(capacity);
  if (end_ > 0) std::memcpy(wider.get(), in_.get(), end_);
  in_ = std::move(wider);
  in_capacity_ = capacity;
}

LineStatus FileChannel::next_line(std::string_view& line) {
  line = {};
  if (!open_) {
    read_errno_ = EBADF;
    return LineStatus::fail;
  }
  if (writing_) {
    // Reading after writing: the file ends after the written lines.
    if (int err = flush(); err != 0) {
      read_errno_ = err;
      return LineStatus::fail;
    }
    writing_ = false;
    if (int err = seek_for_reading(write_at_); err != 0) {
      read_errno_ = err;
      return LineStatus::fail;
    }
    read_start_ = write_at_;  // the read that follows the writing starts here
  }
  if (too_long_) return LineStatus::too_long;
  long_line_ = false;
  std::size_t scanned = begin_;
  bool unclean = false;  // a CR or a TAB in the line: clean_line makes the line
  for (;;) {
    const char* const stop = line_end(in_.get() + scanned, in_.get() + end_, unclean);
    if (stop != in_.get() + end_) {
      const std::string_view raw(in_.get() + begin_, static_cast<std::size_t>(stop - in_.get()) - begin_);
      begin_ += raw.size() + 1;
      return hand_out(raw, unclean, true, line);
    }
    if (at_eof_) {
      if (begin_ < end_ || long_line_) {  // a last line without its line end
        const std::string_view raw(in_.get() + begin_, end_ - begin_);
        begin_ = end_;
        return hand_out(raw, unclean, false, line);
      }
      last_read_eof_ = true;
      return LineStatus::end;
    }
    // A line that reaches past what the bound keeps is passed over in the
    // blocks it spans, so that the block in memory never grows for it.
    if (bound_.kept > 0 && end_ - begin_ > bound_.kept) {
      take_long_part(std::string_view(in_.get() + begin_, end_ - begin_), unclean);
      begin_ = end_;
      unclean = false;
      if (bound_.longest > 0 && long_bytes_ > bound_.longest) return meet_too_long();
    }
    const std::size_t seen = end_ - begin_;  // fill() moves the unread bytes
    if (int err = fill(); err != 0) {
      read_errno_ = err;
      return LineStatus::fail;
    }
    scanned = begin_ + seen;
  }
}

LineStatus FileChannel::hand_out(std::string_view raw, bool unclean, bool ended, std::string_view& line) {
  last_read_eof_ = false;
  if (!long_line_ && (bound_.kept == 0 || raw.size() <= bound_.kept)) {
    line = unclean ? clean_line(raw, tab_width_, scratch_) : raw;
    count_line(line, ended);
    return LineStatus::ok;
  }
  take_long_part(raw, unclean);
  if (bound_.longest > 0 && long_bytes_ > bound_.longest) return meet_too_long();
  long_line_ = false;
  line = long_text_;
  count_line(line, long_columns_, ended);
  return LineStatus::ok;
}

LineStatus FileChannel::meet_too_long() {
  // Counted, so that the line is named, but not handed out.
  long_line_ = false;
  count_line(long_text_, long_columns_, false);
  too_long_ = true;
  return LineStatus::too_long;
}

void FileChannel::take_long_part(std::string_view raw, bool unclean) {
  if (!long_line_) {
    long_line_ = true;
    long_text_.clear();
    long_columns_ = 0;
    long_bytes_ = 0;
  }
  long_bytes_ += raw.size();
  if (unclean) {
    long_columns_ = clean_part(raw, tab_width_, long_columns_, long_text_, bound_.kept);
    return;
  }
  if (long_text_.size() < bound_.kept) long_text_.append(raw.substr(0, bound_.kept - long_text_.size()));
  long_columns_ += raw.size();
}

int FileChannel::seek_for_reading(std::int64_t offset) {
  // A position inside the block already in memory needs no system call.
  // Without a block (dropped when writing began) the descriptor's offset is
  // not known to match, so the file is always positioned then.
  const auto in_memory_end = in_offset_ + static_cast<std::int64_t>(end_);
  if (end_ > 0 && offset >= in_offset_ + static_cast<std::int64_t>(valid_from_) && offset <= in_memory_end) {
    begin_ = static_cast<std::size_t>(offset - in_offset_);
    if (offset < in_memory_end) at_eof_ = false;
    last_read_eof_ = false;
    too_long_ = false;
    return 0;
  }
  drop_ahead();
  if (int err = file().seek(offset); err != 0) return err;
  in_offset_ = offset;
  valid_from_ = 0;
  begin_ = end_ = 0;
  at_eof_ = false;
  last_read_eof_ = false;
  too_long_ = false;
  return 0;
}

int FileChannel::rewind() {
  if (!open_) return 0;
  if (writing_) {
    if (int err = flush(); err != 0) return err;
    writing_ = false;
  }
  // Bytes in memory past a seen end of file may be stale if the file grew,
  // so a rewind always reads the file again from its start.
  drop_ahead();
  if (int err = file().seek(0); err != 0) return err;
  in_offset_ = 0;
  valid_from_ = 0;
  begin_ = end_ = 0;
  at_eof_ = false;
  last_read_eof_ = false;
  too_long_ = false;
  read_start_ = 0;
  read_start_line_ = 0;
  line_number_ = 0;
  return 0;
}

int FileChannel::backspace() {
  if (!open_) return 0;
  if (writing_) {
    if (int err = flush(); err != 0) return err;
    writing_ = false;
    return seek_for_reading(write_at_);
  }
  if (last_read_eof_) {
    // After the end of the file was met: the end-of-file state is cleared and
    // the position stays at the end.
    last_read_eof_ = false;
    return 0;
  }
  line_number_ = read_start_line_;
  return seek_for_reading(read_start_);
}

void FileChannel::start_writing() {
  if (writing_) return;
  // Output goes where reading stood; what follows it is cut off at the
  // first block written, also when the file was written before a rewind or
  // backspace.
  write_at_ = read_position();
  begin_ = end_ = 0;
  valid_from_ = 0;
  in_offset_ = write_at_;
  at_eof_ = false;
  writing_ = true;
  cut_ = false;
}

// The held output grows to take `size` more bytes; it keeps its room from
// block to block.
void FileChannel::reserve_output(std::size_t size) {
  if (out_capacity_ - out_size_ >= size) return;
  const std::size_t capacity = std::max({out_size_ + size, 2 * out_capacity_, output_block + output_block / 2});
  auto grown = std::make_unique_for_overwrite<char[]>(capacity);
  if (out_size_ > 0) std::memcpy(grown.get(), out_.get(), out_size_);
  out_ = std::move(grown);
  out_capacity_ = capacity;
}

int FileChannel::write_line(std::string_view text, bool line_end) {
  if (!open_) return EBADF;
  start_writing();
  reserve_output(text.size() + 1);
  char* const start = out_.get() + out_size_;
  char* p = start;
  if (text.find('\r') == std::string_view::npos) {
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    p += text.size();
  } else {
    for (char c : text)
      if (c != '\r') *p++ = c;
  }
  if (line_end) *p++ = '\n';
  return add_output(static_cast<std::size_t>(p - start));
}

int FileChannel::output_room(std::size_t size, char*& room) {
  room = nullptr;
  if (!open_) return EBADF;
  start_writing();
  reserve_output(size);
  room = out_.get() + out_size_;
  return 0;
}

int FileChannel::add_output(std::size_t size) {
  out_size_ += size;
  if (out_size_ < output_block) return 0;
  // The first block of a new version is written here, and settles how the
  // file is cut; the rest are written behind.
  return regular_ && version_.active() && cut_ ? write_behind() : flush();
}

int FileChannel::take_behind_error() {
  const int err = behind_error_.exchange(0);
  failed_in_write_ = failed_in_write_ || err != 0;
  return err;
}

int FileChannel::wait_behind() {
  if (!behind_) return 0;
  behind_->wait();
  for (HeldBlock& block : posted_) spares_.push_back(std::move(block));
  posted_.clear();
  return take_behind_error();
}

int FileChannel::write_behind() {
  // Once as many blocks as the budget allows are handed over, the oldest
  // are waited for: the worker runs its jobs in turn, so they are written
  // when no more than the others are left.
  const std::size_t behind_blocks = std::clamp(behind_budget / std::max<std::size_t>(out_capacity_, 1),
                                               fewest_behind_blocks, most_behind_blocks);
  if (posted_.size() >= behind_blocks) {
    behind_->wait_until_pending(behind_blocks - 1);
    while (posted_.size() >= behind_blocks) {
      spares_.push_back(std::move(posted_.front()));
      posted_.pop_front();
    }
  }
  if (int err = take_behind_error(); err != 0) {
    out_size_ = 0;
    return err;
  }
  version_.mark_written();
  HeldBlock full{std::move(out_), out_capacity_};
  out_capacity_ = 0;
  if (!spares_.empty()) {
    out_ = std::move(spares_.back().data);
    out_capacity_ = spares_.back().capacity;
    spares_.pop_back();
  }
  const std::size_t size = std::exchange(out_size_, 0);
  if (!behind_) behind_ = std::make_unique<SideWorker>();
  SystemFile* f = &file();
  behind_->post([this, f, block = full.data.get(), size, at = write_at_] {
    if (behind_failed_.load(std::memory_order_relaxed)) return;
    if (int err = f->write_at(std::string_view(block, size), at); err != 0) {
      behind_failed_.store(true, std::memory_order_relaxed);
      behind_error_.store(err);
    } else {
      // The block goes out to the disk while the run goes on: putting the
      // version in place waits until all of it is there.
      writeback_.written_to(*f, at + static_cast<std::int64_t>(size));
    }
  });
  posted_.push_back(std::move(full));
  // The file ends after this block once it is written; a failure ends the
  // run and drops the new version.
  write_at_ += static_cast<std::int64_t>(size);
  return 0;
}

int FileChannel::flush() {
  if (!open_) return 0;
  if (int err = wait_behind(); err != 0) {
    out_size_ = 0;
    return err;
  }
  if (out_size_ == 0) return 0;
  if (version_.active()) version_.mark_written();
  // Only a file that reaches past the written text is cut: cutting an empty
  // file changes nothing. A file written from its start is cut after the
  // block is written, never to nothing first: some file systems (ext4) write
  // a file that was cut to nothing and written again out in whole at its
  // close, in case it was being replaced.
  SystemFile& f = file();
  bool cut_after = false;
  if (regular_ && !cut_) {
    FileFacts facts;
    if (int err = f.facts(facts); err != 0) return err;
    if (facts.size > write_at_) {
      if (write_at_ == 0) {
        cut_after = true;
      } else if (int err = f.cut(write_at_); err != 0) {
        return err;
      }
    }
    cut_ = true;
  }
  // A regular file is written at the channel's own offset, so that reading
  // and writing one channel never disagree about where the file stands.
  const std::string_view held(out_.get(), out_size_);
  const int err = regular_ ? f.write_at(held, write_at_) : f.write(held);
  if (err == 0 && regular_ && version_.active())
    writeback_.written_to(f, write_at_ + static_cast<std::int64_t>(out_size_));
  // What was written of a failed block is not known; the held output is
  // dropped either way, and the file ends after what went before it.
  if (err == 0) write_at_ += static_cast<std::int64_t>(out_size_);
  out_size_ = 0;
  if (cut_after) {
    if (int e = f.cut(write_at_); e != 0 && err == 0) return e;
  }
  return err;
}

}  // namespace textio
