/*
 * In-memory versions of the catalogue list, the message box and the result list, which note calls
 * in a CallLog given by reference. Fakes built on the same log show the order of calls across
 * them, and the log must outlive them. Message texts and result lines are kept outside it, in
 * public vectors.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_list.h"
#include "message_box.h"
#include "result_list.h"
#include "walk_progress.h"

namespace sorvelin::testing {

// Every call the core makes to the fakes, in order, as short readable strings.
using CallLog = std::vector<std::string>;

class FakeCatalogueList : public CatalogueList {
 public:
  FakeCatalogueList(std::vector<std::string> names, CallLog& log)
      : names_(std::move(names)), log_(log) {}

  int count() const override {
    log_.push_back("count");
    return static_cast<int>(names_.size());
  }
  void select(int index) override {
    log_.push_back("select " + std::to_string(index));
    selected_ = index;
  }
  int selectedIndex() const override {
    log_.push_back("selectedIndex");
    return selected_;
  }
  // A negative index gives an empty name; one past the end makes at() throw std::out_of_range, as
  // the initial 2 does with fewer than three names.
  std::string selectedName() const override {
    log_.push_back("selectedName");
    return selected_ < 0 ? std::string() : names_.at(selected_);
  }
  std::string nameAt(int index) const override {
    log_.push_back("nameAt " + std::to_string(index));
    return names_.at(index);
  }

  // Reads the selection without adding to the log, unlike selectedIndex(), so a check leaves the
  // recorded calls as they were.
  int selected() const { return selected_; }

 private:
  std::vector<std::string> names_;
  // Being a reference, it can be added to from the const methods too.
  CallLog& log_;
  int selected_ = 2;  // some entry the user had selected by hand
};

struct Message {
  std::string kind;  // "information", "plain", "warning" or "error"
  std::string text;
  std::string title;  // only for "information"
  bool operator==(const Message&) const = default;
};

class RecordingMessageBox : public MessageBox {
 public:
  explicit RecordingMessageBox(CallLog& log) : log_(log) {}

  void information(std::string_view text, std::string_view title) override {
    record({"information", std::string(text), std::string(title)});
  }
  void plain(std::string_view text) override { record({"plain", std::string(text), ""}); }
  void warning(std::string_view text) override { record({"warning", std::string(text), ""}); }
  void error(std::string_view text) override { record({"error", std::string(text), ""}); }

  std::vector<Message> shown;

 private:
  void record(Message message) {
    // Only the kind is logged, and it is read before `message` is moved from below.
    log_.push_back("message " + message.kind);
    shown.push_back(std::move(message));
  }
  CallLog& log_;
};

// A message box that asks the walk of `progress` to stop when a plain box is shown.
class StoppingMessageBox : public RecordingMessageBox {
 public:
  StoppingMessageBox(CallLog& log, WalkProgress& progress)
      : RecordingMessageBox(log), progress_(progress) {}
  void plain(std::string_view text) override {
    // Recorded first, so the box is already in `shown` when the stop is requested.
    RecordingMessageBox::plain(text);
    progress_.requestStop();
  }

 private:
  WalkProgress& progress_;
};

class FakeResultList : public ResultList {
 public:
  explicit FakeResultList(CallLog& log) : log_(log) {}

  void clear() override {
    log_.push_back("clear results");
    lines.clear();
  }
  // Not logged: the log shows a clear, but not the lines that follow it.
  void append(std::string_view line) override { lines.emplace_back(line); }

  std::vector<std::string> lines;

 private:
  CallLog& log_;
};

}  // namespace sorvelin::testing
