import { Button, Modal, ModalBody, ModalContent, ModalFooter, ModalHeader } from '@heroui/react';
import type { ReactNode } from 'react';
import { useWriteBlock } from '../connectivity';

export interface ConfirmDialogProps {
  isOpen: boolean;
  /** The question, e.g. "删除这个 Webhook？"; it names the dialog. */
  title: string;
  description?: ReactNode;
  /** The confirming button, named for what it does ("删除 Webhook", "停用密钥"), never a bare "确定". */
  confirmLabel: string;
  cancelLabel?: string;
  /** "danger" for destructive actions (the default), "primary" otherwise. */
  tone?: 'danger' | 'primary';
  /** While the action runs the confirming button shows it is busy and cannot be pressed again. */
  isBusy?: boolean;
  onConfirm: () => void;
  /** Cancel, Escape and a click outside all end here. */
  onCancel: () => void;
}

/**
 * Asks before an action: focus stays inside while it is open, Escape cancels, and the confirming button says what it does.
 * While the backend cannot be reached the confirming button is disabled and the dialog says why.
 */
export function ConfirmDialog({
  isOpen,
  title,
  description,
  confirmLabel,
  cancelLabel = '取消',
  tone = 'danger',
  isBusy = false,
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  const blocked = useWriteBlock();
  return (
    <Modal
      isOpen={isOpen}
      onClose={onCancel}
      placement="center"
      size="sm"
      hideCloseButton
      data-kit-visual="confirm-dialog"
    >
      <ModalContent>
        <ModalHeader className="text-medium">{title}</ModalHeader>
        {description ? <ModalBody className="text-small text-default-600">{description}</ModalBody> : null}
        {blocked !== null ? (
          <ModalBody className="py-0 text-small text-warning-700" data-testid="confirm-blocked">
            {blocked}
          </ModalBody>
        ) : null}
        <ModalFooter>
          <Button variant="flat" onPress={onCancel} autoFocus>
            {cancelLabel}
          </Button>
          <Button color={tone} isLoading={isBusy} isDisabled={isBusy || blocked !== null} title={blocked ?? undefined} onPress={onConfirm}>
            {confirmLabel}
          </Button>
        </ModalFooter>
      </ModalContent>
    </Modal>
  );
}
