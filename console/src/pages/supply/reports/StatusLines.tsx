// The status lines moved into the page kit; this path stays only until the pages that import it from here switch over.
export { StatusLines, type StatusLinesProps } from '../../../frame/kit/StatusLines';
