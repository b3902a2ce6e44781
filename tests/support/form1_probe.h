#pragma once

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

namespace sorvelin::testing {

// The controls of a Form1, found by their object names; each is null where the window has none.
struct Form1Probe {
  explicit Form1Probe(QWidget& form)
      : text1(form.findChild<QLineEdit*>("Text1")),
        command1(form.findChild<QPushButton*>("Command1")),
        list1(form.findChild<QListView*>("List1")),
        datei1(form.findChild<QListView*>("datei1")),
        command2(form.findChild<QPushButton*>("Command2")),
        command3(form.findChild<QPushButton*>("Command3")),
        command4(form.findChild<QPushButton*>("Command4")) {}

  // Whether every control was found.
  bool found() const {
    return text1 && command1 && list1 && datei1 && command2 && command3 && command4;
  }

  QLineEdit* text1;
  QPushButton* command1;
  QListView* list1;
  QListView* datei1;
  QPushButton* command2;
  QPushButton* command3;
  QPushButton* command4;
};

// How long a test waits for a run of the window to end before it takes it for hung.
constexpr int kRunEndTimeoutMs = 120000;

// Waits, taking events meanwhile, until `form` (a Form1) works on no operation any more.
// Returns false when one is still working after `timeoutMs`.
inline bool waitForRunEnd(QObject& form, int timeoutMs = kRunEndTimeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (form.property("working").toBool()) {
    if (deadline.hasExpired()) return false;
    QEventLoop loop;
    QObject::connect(&form, SIGNAL(workingChanged(bool)), &loop, SLOT(quit()));
    QTimer::singleShot(int(deadline.remainingTime()), &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// Clicks `button` of a Form1 as a user does and waits for the operation it starts to end.
inline bool clickAndWait(QPushButton* button) {
  QTest::mouseClick(button, Qt::LeftButton);
  return waitForRunEnd(*button->window());
}

// The text of every row of `view`, in order.
inline QStringList rows(const QListView& view) {
  QStringList texts;
  for (int row = 0; row < view.model()->rowCount(); ++row)
    texts << view.model()->index(row, 0).data().toString();
  return texts;
}

// Row of the selected entry of `view`, -1 when none is.
inline int selectedRow(const QListView& view) {
  const QModelIndexList selected = view.selectionModel()->selectedRows();
  return selected.isEmpty() ? -1 : selected.first().row();
}

// Selects `row` of `view` as a user does, by a click on it.
inline void clickRow(QListView& view, int row) {
  const QRect rect = view.visualRect(view.model()->index(row, 0));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// Types `text` into Text1 and clicks Search, as a user does, and waits for the search to end.
inline bool search(const Form1Probe& form, const QString& text) {
  form.text1->setText(text);
  return clickAndWait(form.command1);
}

// The message box shown, modal or not, that is to be answered first; null when none is up.
inline QMessageBox* shownMessageBox() {
  if (auto* modal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return modal;
  // A run's box leaves its window open to input: it is a visible top-level box.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box && box->isVisible()) return box;
  }
  return nullptr;
}

// While it lives, reads every message box that is shown (see shownMessageBox()) and closes it
// by its OK button; any other modal widget but a run's progress dialog is closed and its class
// named in strangers(). `idle` runs at each look that finds no box.
class ShownMessageBoxes {
 public:
  struct Box {
    QMessageBox::Icon icon;
    QString title;
    QString text;
    QWidget* parent;
    bool onlyOk;       // OK is its one button, beside the details' button when it has details
    bool modal;        // it keeps the window from input
    QString checkBox;  // the text of its check box, empty when it has none
    bool checked;      // whether the check box was ticked as it came
    QString details;   // Qt's details behind its "Show Details..." button, empty when none
  };

  explicit ShownMessageBoxes(std::function<void()> idle = {}) : idle_(std::move(idle)) {
    poll_.setInterval(10);
    QObject::connect(&poll_, &QTimer::timeout, [this] { look(); });
    poll_.start();
  }
  ShownMessageBoxes(const ShownMessageBoxes&) = delete;
  ShownMessageBoxes& operator=(const ShownMessageBoxes&) = delete;

  const std::vector<Box>& boxes() const { return boxes_; }
  // The text of each box, in the order shown.
  QStringList texts() const {
    QStringList all;
    for (const Box& box : boxes_) all << box.text;
    return all;
  }
  const QStringList& strangers() const { return strangers_; }

 private:
  void look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !qobject_cast<QMessageBox*>(modal) && !qobject_cast<QProgressDialog*>(modal)) {
      strangers_ << modal->metaObject()->className();
      modal->close();
      return;
    }
    QMessageBox* box = shownMessageBox();
    if (!box) {
      if (idle_) idle_();
      return;
    }
    QCheckBox* check = box->checkBox();
    const QString details = box->detailedText();
    const bool onlyOk = box->standardButtons() == QMessageBox::Ok &&
                        box->buttons().size() == (details.isEmpty() ? 1 : 2);
    boxes_.push_back({box->icon(), box->windowTitle(), box->text(), box->parentWidget(), onlyOk,
                      box->isModal(), check ? check->text() : QString(),
                      check && check->isChecked(), details});
    box->button(QMessageBox::Ok)->click();
  }

  std::function<void()> idle_;
  QTimer poll_;
  std::vector<Box> boxes_;
  QStringList strangers_;
};

}  // namespace sorvelin::testing
