#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include "programfile.h"

// The statement composer without its widgets: the pages and their lists, the line a page makes of
// its field values, where that line goes into the program and how deep it is indented, and the
// reverse way from a program line back to a page and its field values.

// One drop-down list of a composer page.
struct ComposerList {
    QString name;       // object name of the list
    int tag;            // 1: the first field of the line, 2: the second
    QStringList items;
    bool editable;      // an editable list also takes typed text; a pick list offers only its items
    QString start;      // the text shown at start
};

// One page of the composer. The texts around the lists show the line being built:
// prefix [list 1] middle [list 2] suffix.
struct ComposerPage {
    QString caption;
    QList<ComposerList> lists;  // in tag order
    QString prefix, middle, suffix;
    QString help;               // examples shown on the page
};

// Pages of the statement composer, in page order.
enum ComposerPageIndex {
    PageAusgang, PageAusgaenge, PageZahl, PageWarte, PageUhrStart, PageUhrStop, PageNeuesBlatt,
    PageSignalTon, PageSchreibe, PageLoop, PageBranch, PageRun, ComposerPageCount
};
const QList<ComposerPage>& StatementPages();
// The condition pages of the loop (eight, the last one "Durchläufe") and of the branch (seven).
const QList<ComposerPage>& LoopConditionPages();
const QList<ComposerPage>& BranchConditionPages();

// Whether a typed value term is accepted: the value names, any text holding EING or AUSG, 0, a
// whole number 1..255, or a bit pattern of O, I, T and X. A comma counts as a point.
bool IsValidTerm(const QString& term);

// The line a statement page makes of its field values (tag 1, tag 2), without indentation;
// empty when a tested term is invalid or the page makes no single line (the blocks, "RUN").
QString BuildStatement(int page, const QString& field1, const QString& field2 = {});
// The condition a condition page makes; empty when its tested term is invalid.
QString BuildCondition(int page, const QString& field1, const QString& field2 = {});

// The hidden program list: the lines as stored and its current line, the composer's insertion point.
struct ProgramText {
    ProgramLines lines;
    int current = -1;
};

// The indentation of a line inserted above `current`: one space and one TAB per level of `current`,
// one more when `current` closes a block ("Bis", "Sonst" or "EndeWenn" anywhere in it).
QByteArray IndentFor(QByteArrayView current);

// Inserts indentation + text above the current line (never above line 0, above the last line when
// there is no current line); the current line stays the one it was. Empty text inserts nothing.
void InsertStatement(ProgramText& program, const QByteArray& text);

// Inserts a whole block above the current line; the current line then is its closing line
// ("Bis ...") or its "Sonst" line, so that the next statements go into the loop or the then part.
enum class BlockKind { Loop, Branch };
void InsertBlock(ProgramText& program, BlockKind kind, const QByteArray& condition);

// "&OK" on a composer page: builds the line (pages up to "Schreibe") or the block (the loop and
// branch pages, with the condition of their shown condition page) and inserts it. Invalid input
// and the "RUN" page insert nothing.
void ComposeIntoProgram(ProgramText& program, int page, int conditionPage, const QString& field1,
                        const QString& field2);

// The display form of a stored line: decoded for showing, each TAB as four spaces.
QString VisibleLine(QByteArrayView line);

// Where a double-clicked line goes back into the composer: the page whose caption starts the line,
// and the word for each of the page's lists (in tag order, upper-cased as the line is read).
struct ComposerFill {
    int page = -1;  // -1: no page matches
    QList<QByteArray> words;
};
ComposerFill ComposerFillForLine(QByteArrayView visibleLine);

// Index of the item that equals `word` when ASCII letters are compared without case; -1 if none.
int MatchingItem(const QStringList& items, QByteArrayView word);

// The number of lines the deletion removes from `current` on: the unbroken run of selected lines
// starting there, never line 0 nor the last line, nothing at all in a two-line program.
int SelectedRunLength(int lineCount, int current, const std::function<bool(int)>& isSelected);
