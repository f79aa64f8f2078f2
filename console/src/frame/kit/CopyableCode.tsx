import { Button } from '@heroui/react';
import { Check, Copy } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';

export const COPIED_TEXT = '已复制';
export const COPY_FAILED_TEXT = '复制失败，请手动选择复制';

export interface CopyableCodeProps {
  /** The text shown and copied, exactly as it stands (never translated). */
  value: string;
  /** What the value is ("API 密钥", "接入代码"); names the copy button. */
  label: string;
  /** "block" for multi-line code, "chip" for a short key inline. */
  variant?: 'block' | 'chip';
}

type CopyState = 'idle' | 'copied' | 'failed';

async function writeClipboard(text: string): Promise<void> {
  const clipboard = typeof navigator !== 'undefined' ? navigator.clipboard : undefined;
  if (!clipboard || typeof clipboard.writeText !== 'function') throw new Error('clipboard unavailable');
  await clipboard.writeText(text);
}

/** A code block or key chip marked translate="no", with a copy button that shows when it copied or failed. */
export function CopyableCode({ value, label, variant = 'block' }: CopyableCodeProps) {
  const [state, setState] = useState<CopyState>('idle');
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => {
    setState('idle');
  }, [value]);
  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = async () => {
    clearTimeout(timer.current);
    try {
      await writeClipboard(value);
      setState('copied');
      timer.current = setTimeout(() => setState('idle'), 2000);
    } catch {
      setState('failed');
    }
  };

  const button = (
    <Button isIconOnly size="sm" variant="light" aria-label={`复制${label}`} onPress={() => void copy()}>
      {state === 'copied' ? <Check size={14} aria-hidden /> : <Copy size={14} aria-hidden />}
    </Button>
  );
  const feedback = (
    <>
      <span role="status" className="text-tiny text-success">
        {state === 'copied' ? COPIED_TEXT : ''}
      </span>
      {state === 'failed' ? (
        <span role="alert" className="text-tiny text-danger">
          {COPY_FAILED_TEXT}
        </span>
      ) : null}
    </>
  );

  if (variant === 'chip') {
    return (
      <span data-kit-visual="key-chip" className="inline-flex items-center gap-1">
        <code translate="no" className="rounded-small bg-default-100 px-2 py-0.5 font-mono text-tiny">
          {value}
        </code>
        {button}
        {feedback}
      </span>
    );
  }
  return (
    <div data-kit-visual="code-block" className="flex flex-col gap-1">
      <div className="flex items-start gap-2 rounded-medium border border-divider bg-default-50 p-3">
        {/* Long lines scroll sideways; the block takes focus so keyboard users can scroll it too. */}
        <pre
          translate="no"
          tabIndex={0}
          role="region"
          aria-label={label}
          className="min-w-0 flex-1 overflow-x-auto whitespace-pre font-mono text-tiny focus-visible:outline focus-visible:outline-2 focus-visible:outline-focus"
        >
          <code>{value}</code>
        </pre>
        {button}
      </div>
      {feedback}
    </div>
  );
}
