// A table lays its children out in rows; the n-th displayed cell of every
// row belongs to column n. A column is as wide as its widest cell, a row as
// high as its highest cell unless it has its own or a relative height. Free
// height goes to rows by row flex, free width to cells by cell flex.
#pragma once

#include <list>
#include <vector>

#include "gui/layout/base_group_layout_cell.h"

namespace Orrin::Layout {

class ITableLayoutRow
{
public:
    // Removes the row from its table, which deletes it.
    virtual void Remove() = 0;
    virtual ~ITableLayoutRow() = default;
};

class CTableLayoutCell : public CBaseGroupLayoutCell
{
public:
    struct CRowOptions
    {
        double relativeHeight = -1.0; // negative: none
        int32_t height = -1;          // negative: none
        double flex = 0.0;
    };

    class CRow : public ITableLayoutRow
    {
    public:
        CRow(const CRowOptions& options, CTableLayoutCell& table) : options(options), table(table) {}
        // Deletes the owned cells; the others are detached.
        ~CRow() override;
        void Remove() override { table.RemoveRow(this); }

        std::list<CLayoutElement> cells;
        CRowOptions options;
        int32_t cellCount = 0;
        CTableLayoutCell& table;
        // A place kept in the rows: no height, no spacing, no columns, and
        // never the current row.
        bool marker = false;
    };

    CTableLayoutCell(int width, int height, int hMargin, int vMargin, int hSpacing, int vSpacing);
    ~CTableLayoutCell() override;

    virtual void RemoveRow(ITableLayoutRow* row);
    virtual void SetCurrentRow(ITableLayoutRow* row);
    // The row cells are added to: the row last added or made current, never
    // a marker.
    virtual ITableLayoutRow* GetCurrentRow() const;
    // Null when the cell is null or there is no current row.
    ILayoutOptions* AddCell(ILayoutCell* cell, const CLayoutOptions& options, bool owned) override;
    void RemoveCell(ILayoutCell* cell, bool deleteOwned) override;
    void SetInsertionPoint(ILayoutCell* cell) override;
    ILayoutCell* GetInsertionPoint() const override;

    // The new row becomes the current row.
    ITableLayoutRow* AddRow(const CRowOptions& options);
    // Markers keep a place where cells and rows are being added, for adding
    // more there later, before or after what was added since. Each holds a
    // cell that stays the caller's and lets it go when the marker goes.
    //
    // A marker cell, at the cell insertion point, takes no column; gives its
    // row, null when there is no current row.
    ITableLayoutRow* AddMarkerCell(ILayoutCell* cell);
    // A marker row, at the row insertion point: rows added later go after
    // it, and the current row and the cell insertion point stay.
    ITableLayoutRow* AddMarkerRow(ILayoutCell* cell);
    // Rows added next go right before, or right after, the marker `row`.
    // Cells go right before, or right after, the marker `cell` in `cellRow`
    // while it is there, whatever rows were added since; else to the end of
    // the last row before the rows' place.
    void PlaceBefore(const ITableLayoutRow* row, const ITableLayoutRow* cellRow, const ILayoutCell* cell);
    void PlaceAfter(const ITableLayoutRow* row, const ITableLayoutRow* cellRow, const ILayoutCell* cell);
    // Cells added next go nowhere, as before the first row, until a row is
    // added or made current; rows keep their insertion point.
    void ClearCellRow() { m_cellRow = nullptr; }

    void Clear() override;
    void UpdateVisibility() override;
    void EnableLayout(bool enable, bool update) override;
    bool EnableEvents(bool enable) override;
    void MeasureContent(bool reset) override;
    void ArrangeAt(const Geometry::Point& origin, const Core::C2DPoint& position) override;

    int GetColumnCount() const { return m_columnCount; }
    // Marker rows not counted.
    int GetRowCount() const { return m_rowCount - m_markerCount; }
    const std::vector<int32_t>& GetColumnWidths() const { return m_columnWidths; }
    const std::vector<int32_t>& GetRowHeights() const { return m_rowHeights; }

private:
    using CRows = std::list<CRow*>;

    template <typename F>
    void ForEachCell(F&& visit);
    CRows::iterator FindRow(const ITableLayoutRow* row);
    CRow* LastRowBefore(CRows::const_iterator end) const;
    void MakeCurrent(CRow* row);
    void PlaceAt(CRows::iterator rowAt, const ITableLayoutRow* cellRow, const ILayoutCell* cell, bool afterCell);
    void RecountColumns();
    void DetachCell(CLayoutElement& element, bool deleteOwned);
    int ContentHeight(bool reset);

    int32_t m_hSpacing;
    int32_t m_vSpacing;
    int32_t m_columnCount = 0;
    // Marker rows included.
    int32_t m_rowCount = 0;
    int32_t m_markerCount = 0;
    std::vector<int32_t> m_columnWidths;
    std::vector<int32_t> m_rowHeights;
    CRows m_rows;
    CRows::iterator m_rowInsertionPoint;
    // Where cells go: a row that is not a marker, or null.
    CRow* m_cellRow = nullptr;
    std::list<CLayoutElement>::iterator m_cellInsertionPoint;
};

} // namespace Orrin::Layout
