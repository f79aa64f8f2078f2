import { noticeTone, type Tone } from '../format';

const TONE_CLASSES = {
  success: 'border-success-200 bg-success-50 text-success-700',
  warning: 'border-warning-200 bg-warning-50 text-warning-700',
  danger: 'border-danger-200 bg-danger-50 text-danger-700',
  neutral: 'border-default-200 bg-default-50 text-default-700',
} as const;

export interface NoticeProps {
  title: string;
  description?: string;
  tone?: Tone | string;
}

/** A rounded box coloured by its tone. */
export function Notice({ title, description, tone = 'neutral' }: NoticeProps) {
  const colour = noticeTone(tone);
  return (
    <div data-notice-tone={colour} className={`rounded-medium border px-3 py-2 ${TONE_CLASSES[colour]}`}>
      <p className="text-small font-semibold">{title}</p>
      {description ? <p className="text-tiny opacity-80">{description}</p> : null}
    </div>
  );
}
