export { PageShell, type PageShellProps } from './PageShell';
export { DataPanel, EMPTY_TEXT, LOAD_FAILED_TEXT, type DataPanelProps } from './DataPanel';
export { EmptyCard } from './EmptyCard';
export { MetricStrip, type MetricItem } from './MetricStrip';
export { Notice, type NoticeProps } from './Notice';
export { ControlStrip, PageFocusStrip, type ControlStripProps } from './ControlStrip';
export { ChartCanvas, type ChartCanvasProps, type ChartOption } from './ChartCanvas';
export { ReportTable, EMPTY_REPORT_TEXT } from './ReportTable';
