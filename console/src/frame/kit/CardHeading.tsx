import type { ReactNode } from 'react';

export interface CardHeadingProps {
  /** A decorative icon before the title. */
  icon?: ReactNode;
  title: string;
  /** Heading level; 3 unless given. */
  level?: 2 | 3 | 4;
  /** Whatever follows the title on the same line (chips, counts). */
  children?: ReactNode;
  /** Content pushed to the right end of the line (actions). */
  end?: ReactNode;
}

/** The title line of a card: icon, title, trailing chips, and actions at the far end. */
export function CardHeading({ icon, title, level = 3, children, end }: CardHeadingProps) {
  const Heading = `h${level}` as const;
  return (
    <div className="flex flex-wrap items-center gap-2">
      {icon ? (
        <span aria-hidden className="flex text-primary">
          {icon}
        </span>
      ) : null}
      <Heading className="text-small font-semibold text-foreground">{title}</Heading>
      {children}
      {end ? <div className="ml-auto flex items-center gap-2">{end}</div> : null}
    </div>
  );
}
