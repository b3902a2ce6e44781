#pragma once

#include <QWidget>
#include <memory>

#include "background_operation.h"
#include "catalogue_opener.h"
#include "code_page.h"
#include "conversion_options.h"
#include "message_box.h"

class QLineEdit;
class QListView;
class QPushButton;

namespace sorvelin {

class ByteListModel;
class LineEditSearchText;
class ViewCatalogueList;

// The program's one window: the search text Text1 with its button Command1, the results
// List1, the catalogue files datei1 (filled once, from the working directory), and the
// buttons Command2 (Disclib), Command3 (CdCat) and Command4 (About). Only the buttons start
// anything (a click, or Space or Enter while one has the focus). The search and the
// conversions run off the window's thread (see BackgroundOperation), one at a time: while one is
// working the four buttons take no input, and closing the window cancels it, also while one of
// its boxes or its progress dialog is up. Ctrl+C in a list copies the current row whole. A
// folder whose files cannot be listed is an error box at start, with Search and the conversions
// disabled.
class Form1 : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool working READ isWorking NOTIFY workingChanged)

 public:
  // A window whose message boxes are modal boxes over it.
  Form1();
  // A window whose message boxes all go to `messages` (boxes over it when null: those of an
  // operation leave it open to input and to its closing while the operation waits), whose search
  // text and results are in the catalogues' code page `page`, whose catalogue files are opened
  // through `opener` (in the working directory when null), and whose runs keep `timings` and call
  // `messages` on the thread `runBoxThread` names (the window's, for boxes over it), and whose
  // conversions take `conversion`.
  explicit Form1(std::unique_ptr<MessageBox> messages, CodePage page = CodePage::system(),
                 std::shared_ptr<CatalogueOpener> opener = nullptr, OperationTimings timings = {},
                 OperationBoxThread runBoxThread = OperationBoxThread::kWindow,
                 ConversionOptions conversion = {});
  ~Form1() override;

  // Whether a search or a conversion is running.
  bool isWorking() const;

 signals:
  void workingChanged(bool working);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void search();
  void convertToDisclib();
  void convertToCdCat();
  void about();

 private:
  void createControls(const CodePage& page);
  void fillCatalogueList();

  std::unique_ptr<MessageBox> messages_;
  std::unique_ptr<MessageBox>
      runMessages_;                      // the operations' own boxes, unless messages were given
  QLineEdit* searchTextEdit_ = nullptr;  // Text1
  QPushButton* searchButton_ = nullptr;  // Command1
  QListView* resultsList_ = nullptr;     // List1
  QListView* catalogueFilesList_ = nullptr;  // datei1
  QPushButton* disclibButton_ = nullptr;     // Command2
  QPushButton* cdcatButton_ = nullptr;       // Command3
  QPushButton* aboutButton_ = nullptr;       // Command4
  ByteListModel* resultRows_ = nullptr;      // the rows of List1
  ByteListModel* catalogueNames_ = nullptr;  // the rows of datei1
  std::unique_ptr<ViewCatalogueList> catalogueFiles_;
  std::unique_ptr<LineEditSearchText> searchText_;
  // Last, so that it goes first: the run it holds reaches every part above.
  std::unique_ptr<BackgroundOperation> run_;
  ConversionOptions conversion_;
};

}  // namespace sorvelin
