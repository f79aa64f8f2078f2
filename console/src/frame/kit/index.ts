export { PageShell, type PageShellProps } from './PageShell';
export { DataPanel, EMPTY_TEXT, LOAD_FAILED_TEXT, type DataPanelProps } from './DataPanel';
export { EmptyCard } from './EmptyCard';
export { MetricStrip, type MetricItem } from './MetricStrip';
export { Notice, type NoticeProps } from './Notice';
export { ControlStrip, PageFocusStrip, type ControlStripProps } from './ControlStrip';
export { ChartCanvas, type ChartCanvasProps, type ChartOption } from './ChartCanvas';
export { ReportTable, EMPTY_REPORT_TEXT } from './ReportTable';
export { UserText, userTextProps, USER_TEXT_ATTRIBUTE, type UserTextProps } from './UserText';
export {
  CODE_ATTRIBUTE,
  CodeText,
  codeProps,
  MoneyText,
  NamedRecord,
  TimeText,
  type CodeTextProps,
  type MoneyTextProps,
  type NamedRecordProps,
  type TimeTextProps,
} from './Figures';
export { SavedItemList, SAVED_ITEM_HINT, type SavedItemListProps } from './SavedItemList';
export { CommandStrip, type CommandStripProps, type CommandTile } from './CommandStrip';
export { CardHeading, type CardHeadingProps } from './CardHeading';
export { ActionBar, type ActionBarProps } from './ActionBar';
export { StatusLines, type StatusLinesProps } from './StatusLines';
export {
  DEFAULT_FAILURE_TEXT,
  DEFAULT_SUCCESS_TEXT,
  OperationRunner,
  operationFailureText,
  useOperationRunner,
  useOperations,
  type Operation,
  type OperationOutput,
} from './operations';
export { ConfirmDialog, type ConfirmDialogProps } from './ConfirmDialog';
export { EnabledToggle, type EnabledToggleProps } from './EnabledToggle';
export { CopyableCode, COPIED_TEXT, COPY_FAILED_TEXT, type CopyableCodeProps } from './CopyableCode';
export { openExternalUrl, checkedExternalUrl, EXTERNAL_URL_REFUSED } from './openExternalUrl';
