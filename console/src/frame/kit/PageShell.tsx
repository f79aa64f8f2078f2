import { Chip } from '@heroui/react';
import type { ReactNode } from 'react';
import { FLAT_CHIP_TEXT } from '../format/labels';
import { viewLabel } from '../views';

export interface PageShellProps {
  title: string;
  /** A view key ("platform", ...) or any text. */
  eyebrow: string;
  children?: ReactNode;
}

/** A page: its command strip naming the page and the view, then the content. */
export function PageShell({ title, eyebrow, children }: PageShellProps) {
  return (
    <section data-product-frame="page-shell" aria-label={`${eyebrow} ${title}`} className="flex flex-col gap-4">
      <div
        data-page-visual="page-command-strip"
        className="flex flex-wrap items-center gap-3 rounded-medium bg-default-50 px-3 py-2 text-small"
      >
        <Chip size="sm" color="primary" variant="flat" classNames={{ content: FLAT_CHIP_TEXT.primary }}>
          {viewLabel(eyebrow)}
        </Chip>
        <span className="font-medium text-foreground">{title}</span>
        <span aria-hidden className="hidden h-4 w-px bg-divider sm:block" />
        <span className="text-default-500">优先处理异常</span>
        <span aria-hidden className="hidden h-4 w-px bg-divider sm:block" />
        <span className="text-default-500">记录可导出</span>
      </div>
      {children}
    </section>
  );
}
