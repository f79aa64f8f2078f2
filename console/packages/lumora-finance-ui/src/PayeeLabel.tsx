export interface PayeeLabelProps {
  label: string;
  /** The payee's id: shown alone as a code when it is the label, else under the name. */
  payeeId?: string;
  className?: string;
}

/** A line's payee: the name (never translated) with the id as secondary text, or the id alone. */
export function PayeeLabel({ label, payeeId, className }: PayeeLabelProps) {
  const code = (id: string) => (
    <code translate="no" data-code="" className="truncate font-mono text-tiny text-default-500">
      {id}
    </code>
  );
  if (payeeId !== undefined && payeeId === label) return <span className={`truncate ${className ?? ''}`}>{code(payeeId)}</span>;
  return (
    <span className={`flex min-w-0 flex-col ${className ?? ''}`}>
      <span translate={payeeId !== undefined ? 'no' : undefined} data-user-text={payeeId !== undefined ? '' : undefined} className="truncate">
        {label}
      </span>
      {payeeId !== undefined ? code(payeeId) : null}
    </span>
  );
}
