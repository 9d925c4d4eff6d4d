#pragma once
// A record whose last field is a long list, encoded into an answer while the list is read a chunk
// at a time: the whole list never exists at once, neither as records nor as text.
//
//   json::StreamedRecord<Orders, OrderDetail> answer(out, json::encoded_size_bound(items));
//   answer.open(header);          // {"orderheaderid":1,...,"items":[
//   answer.add(chunk); ...        // each chunk's records, comma-separated
//   answer.close();               // ]}
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/json/record.hpp"
#include "platform/ops/memory.hpp"

namespace platform::json {

// Room an encoded list of these records can need at most (every text escaped at its longest), so
// an answer can take it at once instead of growing by copies. Read it while the records exist.
template <Described T>
size_t encoded_size_bound(const std::vector<T>& records) {
  constexpr size_t kSlack = 16384;     // the record around the list, the envelope around that
  constexpr size_t kScalarBound = 32;  // any number or boolean
  const TypeOps* text = &ops_of<std::string>();
  size_t room = kSlack;
  for (const T& rec : records) {
    room += 3;  // braces and the comma between records
    for (const Field& f : T::record_info().fields) {
      if (f.has(never)) {
        continue;
      }
      const void* p = f.in(static_cast<const void*>(&rec));
      room += f.json_head.size();
      if (f.ops == text) {
        room += 2 + 6 * static_cast<const std::string*>(p)->size();  // "\u00XX" per byte at worst
      } else if (f.is_column()) {
        room += kScalarBound;
      } else {
        std::string nested;
        f.ops->write_json(nested, p);
        room += nested.size();
      }
    }
  }
  return room;
}

// A record whose last field is a list, written up to that field's value: `{"id":1,...,"items":`,
// for its list to be written after it (and then its closing brace).
template <Described R>
void write_head(std::string& out, const R& record) {
  R head = record;
  const Field& last = R::record_info().fields.back();
  ReadState st;
  last.ops->read_json(boost::json::array(), last.in(static_cast<void*>(&head)), st);
  size_t at = out.size();
  Traits<R>::write(out, head);
  if (out.size() < at + 3 || out.compare(out.size() - 3, 3, "[]}") != 0) {
    throw std::logic_error("json: the streamed record's last field is not a list it writes");
  }
  out.resize(out.size() - 3);
}

// Answers this long take their room at once and give the thread's free heap back once written.
inline constexpr size_t kLongAnswer = size_t{1} << 20;

template <Described R, Described Item>
class StreamedRecord {
 public:
  // Writes at the end of `out`, first taking `room` more bytes at once.
  StreamedRecord(std::string& out, size_t room) : out_(out), start_(out.size()), room_(room) {
    out_.reserve(out_.size() + room);
  }
  ~StreamedRecord() {
    if (room_ > kLongAnswer) {
      release_free_memory();
    }
  }
  StreamedRecord(const StreamedRecord&) = delete;
  StreamedRecord& operator=(const StreamedRecord&) = delete;

  // The record with its last field (a list; its value in `record` is ignored) opened.
  void open(const R& record) {
    write_head(out_, record);
    list_at_ = out_.size();
    out_ += '[';
    first_ = true;
  }

  // Appends the chunk's records to the list.
  void add(const std::vector<Item>& chunk) {
    for (const Item& item : chunk) {
      if (!first_) {
        out_ += ',';
      }
      first_ = false;
      Traits<Item>::write(out_, item);
    }
  }

  // Ends the list and the record.
  void close() { out_ += "]}"; }
  // Ends the record with the list as null, whatever was added to it.
  void close_as_null() {
    out_.resize(list_at_);
    out_ += "null}";
  }
  // Takes back everything written so far, to start again or write something else.
  void discard() {
    out_.resize(start_);
    first_ = true;
  }

 private:
  std::string& out_;
  size_t start_;
  size_t room_;
  size_t list_at_ = 0;
  bool first_ = true;
};

}  // namespace platform::json
